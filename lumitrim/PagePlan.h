#pragma once
// The wall's module gains page by page: read every cabinet's gain pages (no
// waits), plan the pages whose words differ from the gains wanted, write the
// plan cabinet by cabinet with each cabinet's ApplyChanges pulse, and read
// every written page back. Its fixed waits, and where a write stands after
// some of them, come from the same procedure that writes it.
//
// Data-loss note: a page write rewrites the page's flash for its two modules.
// Check the whole plan (every cabinet answers, every gain 0..127) before the
// first write, and keep a backup of what it overwrites.

#include <array>
#include <vector>

#include "formats/PackedValues.h"
#include "lumitrim/LumitrimPort.h"

namespace lumitrim {

// A cabinet's module gains, module 0 first.
using CabinetModuleGains = std::array<formats::ModuleGains, formats::kModulesPerCabinet>;
// Cabinets 0 upwards.
using WallModuleGains = std::vector<CabinetModuleGains>;

// A gain page's three words (PairGainRed, PairGainGreen, PairGainBlue), each
// the even module's gain in bits 13..7 and the odd one's in bits 6..0.
struct PairGainWords {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const PairGainWords&, const PairGainWords&) = default;
};

struct PageWrite {
  int cabinet = 0;
  int page = 0;
  PairGainWords words;
};

// Page writes, a cabinet's writes together, cabinets ascending.
using PagePlan = std::vector<PageWrite>;

// Cabinets 0 .. count - 1 as their pages hold them; a cabinet that does not
// answer reads as all 0. Addresses each cabinet through the port.
LUMITRIM_EXPORT WallModuleGains ReadWallGains(LumitrimPort& port, int count);

// The pages of `wanted` whose words differ from `now`, cabinet by cabinet;
// cabinets beyond either list are left alone.
LUMITRIM_EXPORT PagePlan PagesThatDiffer(const WallModuleGains& now, const WallModuleGains& wanted);

// The cabinets the plan writes, ascending.
LUMITRIM_EXPORT std::vector<int> CabinetsOf(const PagePlan& plan);

// The fixed waits, in ms, of writing the plan on hardware.
LUMITRIM_EXPORT long long PlanWaits(const PagePlan& plan);

// Where a write of the plan stands after `waitsDoneMs` of its waits: the
// cabinets whose pages are stored and shown, the one being written (-1 when
// none) with the pages of it stored so far, and those not reached.
struct PlanProgress {
  std::vector<int> written;
  int inPart = -1;
  std::vector<int> inPartPages;
  std::vector<int> notWritten;
};
LUMITRIM_EXPORT PlanProgress ProgressOf(const PagePlan& plan, long long waitsDoneMs);

// A page whose words read back other than written.
struct PageMismatch {
  PageWrite wanted;
  PairGainWords read;
};

// Writes the plan cabinet by cabinet, pulses each written cabinet's
// ApplyChanges, then reads every written page back; the pages that did not
// take their words. Leaves the port addressed to the last cabinet read.
// WritePlan below writes side by side as well.
LUMITRIM_EXPORT std::vector<PageMismatch> WritePages(LumitrimPort& port, const PagePlan& plan);

// One register write to a cabinet and the wait, in ms, the cabinet needs
// after it before its next transfer.
struct BusTransfer {
  int bus = 0;
  int reg = 0;
  int value = 0;
  int delayMs = 0;
};

// What WritePages sends one cabinet of the plan, in order: its pages, then
// its ApplyChanges pulse, addressed to the cabinet's bus address. A host may
// interleave several cabinets' lists as long as each cabinet gets its own
// list in order, with at least each transfer's delay before its next one.
LUMITRIM_EXPORT std::vector<BusTransfer> CabinetWriteTransfers(const PagePlan& plan, int cabinet);

// How the cabinets of a plan share the bus. Side by side: while one cabinet
// waits out its flash store or its take-up, the bus serves the others, each
// cabinet getting its own transfers in order with at least their waits.
// One at a time: each cabinet's transfers and waits, then the next's, for
// hardware that proves to want it.
enum class WriteOrder { SideBySide, OneAtATime };

// Asked before a cabinet starts its next page; true stops the write there.
using StopQuery = bool (*)();

// Where a cabinet of the plan stands after a write.
struct CabinetWritten {
  int cabinet = 0;
  std::vector<int> pagesStored;  // in the plan's order
  bool applied = false;          // its ApplyChanges pulse sent: the screen shows them
};

struct PlanWriteResult {
  // Asked to stop: the cabinets in flight finished the page they were
  // storing (a cabinet with every page stored got its pulse), nothing else
  // was sent, and nothing was read back.
  bool stopped = false;
  std::vector<CabinetWritten> cabinets;  // every cabinet of the plan, ascending
  std::vector<PageMismatch> mismatches;  // when not stopped
};

// Writes the plan in the order given, then reads every written page back.
// `stopAsked` (may be null) is asked before each cabinet's next page.
LUMITRIM_EXPORT PlanWriteResult WritePlan(LumitrimPort& port, const PagePlan& plan, WriteOrder order,
                                          StopQuery stopAsked = nullptr);

// What a write of the plan takes on hardware, where one register write
// occupies the bus for `writeMs`: from its first transfer to its last
// wait's end, the bus's own time for its writes in it, and the waits it
// makes (a progress bar's measure), each rounded up to whole ms.
struct PlanSchedule {
  long long lengthMs = 0;
  long long busMs = 0;
  long long waitsMs = 0;
};
LUMITRIM_EXPORT PlanSchedule ScheduleOf(const PagePlan& plan, WriteOrder order, double writeMs);

}  // namespace lumitrim
