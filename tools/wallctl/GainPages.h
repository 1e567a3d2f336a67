#pragma once
// The wall's module gains page by page, through Lumitrim's own gain page
// write: read every cabinet's pages (no waits), write only the pages whose
// words change, make each cabinet written show them, and read every written
// page back.
//
// Data-loss note: a page write rewrites the page's flash for its two
// modules. Callers check the whole plan (every cabinet answers, every gain
// 0..127) before the first write, and keep a backup of what they overwrite.

#include <vector>

#include "lumitrim/GainPage.h"
#include "lumitrim/LumitrimPort.h"

namespace wallctl {

using lumitrim::CabinetModuleGains;
// Cabinets 0 upwards.
using WallModuleGains = std::vector<CabinetModuleGains>;

// Cabinets 0 .. count - 1 as their pages hold them; a cabinet that does not
// answer reads as all 0.
WallModuleGains ReadWallGains(LumitrimPort& port, int count);

struct PageWrite {
  int cabinet = 0;
  int page = 0;
  lumitrim::PairGainWords words;
};

// The pages of `wanted` whose words differ from `now`, cabinet by cabinet;
// cabinets beyond either list are left alone.
std::vector<PageWrite> PagesThatDiffer(const WallModuleGains& now, const WallModuleGains& wanted);

// The cabinets the plan writes, ascending.
std::vector<int> CabinetsOf(const std::vector<PageWrite>& plan);

// The fixed waits of the plan on hardware: each page's three store strobe
// steps, each written cabinet's ApplyChanges pulse.
long long PageWriteWaits(const std::vector<PageWrite>& plan);

// Where a write of the plan stands after `waitsDoneMs` of its waits, as
// WritePages goes, cabinet by cabinet: those whose pages are stored and shown,
// the one being written (-1 when none), and those not reached.
struct PlanProgress {
  std::vector<int> written;
  int inPart = -1;
  std::vector<int> notWritten;
};
PlanProgress ProgressOf(const std::vector<PageWrite>& plan, long long waitsDoneMs);

// A page whose words read back other than written.
struct PageMismatch {
  PageWrite wanted;
  lumitrim::PairGainWords read;
};

// Writes the plan cabinet by cabinet, pulses each written cabinet's
// ApplyChanges, then reads every written page back; the pages that did not
// take their words.
std::vector<PageMismatch> WritePages(LumitrimPort& port, const std::vector<PageWrite>& plan);

}  // namespace wallctl
