/*
 * Changes the wall's module gains with as few page writes as possible and checks them.
 * ReadWallGains gives the present state, PagesThatDiffer turns it and the wanted gains into a
 * plan, and WritePages carries the plan out and returns what did not take. The plan is grouped by
 * cabinet, ascending, and the other functions rely on that order. PageWriteWaits and ProgressOf
 * work from the waits of WritePages, so a change to its steps has to be made in CabinetWriteWaits
 * too.
 */
#include "tools/wallctl/GainPages.h"

#include <algorithm>

#include "lumitrim/CabinetAccess.h"
#include "lumitrim/RegisterMap.h"
#include "tools/wallctl/HardwareWaits.h"

namespace wallctl {
namespace {

bool SameWords(const lumitrim::PairGainWords& a, const lumitrim::PairGainWords& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Each of the cabinet's pages: three store strobe steps; then its
// ApplyChanges pulse.
long long CabinetWriteWaits(const std::vector<PageWrite>& plan, int cabinet) {
  // A cabinet with 2 pages in the plan waits 2 times the strobe steps times kStore, plus a single
  // kApplyPulse however many pages it has.
  const auto pages = std::count_if(plan.begin(), plan.end(), [cabinet](const PageWrite& w) { return w.cabinet == cabinet; });
  return static_cast<long long>(pages) * waits::kStrobeSteps * waits::kStore + waits::kApplyPulse;
}

}  // namespace

WallModuleGains ReadWallGains(LumitrimPort& port, int count) {
  WallModuleGains wall;
  for (int cabinet = 0; cabinet < count; ++cabinet) {
    lumitrim::AddressCabinet(port, cabinet);
    // Reads whichever cabinet was addressed last, so the address has to be set first; the place in
    // the list is the cabinet's ID.
    wall.push_back(lumitrim::ReadCabinetGains(port));
  }
  return wall;
}

std::vector<PageWrite> PagesThatDiffer(const WallModuleGains& now, const WallModuleGains& wanted) {
  std::vector<PageWrite> plan;
  const std::size_t count = std::min(now.size(), wanted.size());
  for (std::size_t cabinet = 0; cabinet < count; ++cabinet) {
    for (int pair = 0; pair < lumitrim::kGainPageCount; ++pair) {
      const int page = lumitrim::GainPageOfPair(pair);
      const lumitrim::PairGainWords words = lumitrim::PageWords(wanted[cabinet], page);
      // Compared by page, not by module: a page carries two modules, so a change to one of them
      // writes the words of both.
      if (!SameWords(words, lumitrim::PageWords(now[cabinet], page))) {
        plan.push_back({static_cast<int>(cabinet), page, words});
      }
    }
  }
  return plan;
}

std::vector<int> CabinetsOf(const std::vector<PageWrite>& plan) {
  std::vector<int> cabinets;
  for (const PageWrite& write : plan) {
    // Looks only at the last entry, which is enough for a grouped plan. In a plan that came back
    // to an earlier cabinet, that cabinet would be listed twice and WritePages would write its
    // pages twice.
    if (cabinets.empty() || cabinets.back() != write.cabinet) cabinets.push_back(write.cabinet);
  }
  return cabinets;
}

long long PageWriteWaits(const std::vector<PageWrite>& plan) {
  long long total = 0;
  for (const int cabinet : CabinetsOf(plan)) total += CabinetWriteWaits(plan, cabinet);
  return total;
}

PlanProgress ProgressOf(const std::vector<PageWrite>& plan, long long waitsDoneMs) {
  PlanProgress progress;
  long long end = 0;
  for (const int cabinet : CabinetsOf(plan)) {
    end += CabinetWriteWaits(plan, cabinet);
    // With three cabinets of 100 ms each and 150 ms done, the ends are 100, 200 and 300: the first
    // is written, the second is in part, the third is not reached. With 0 ms done the first
    // already counts as in part.
    if (end <= waitsDoneMs) {
      progress.written.push_back(cabinet);
    } else if (progress.inPart < 0) {
      progress.inPart = cabinet;
    } else {
      progress.notWritten.push_back(cabinet);
    }
  }
  return progress;
}

std::vector<PageMismatch> WritePages(LumitrimPort& port, const std::vector<PageWrite>& plan) {
  for (const int cabinet : CabinetsOf(plan)) {
    lumitrim::AddressCabinet(port, cabinet);
    for (const PageWrite& write : plan) {
      if (write.cabinet == cabinet) lumitrim::WriteGainPage(port, write.page, write.words);
    }
    // Makes the cabinet show the pages just stored.
    lumitrim::PulseApplyChanges(port);
  }
  std::vector<PageMismatch> mismatches;
  for (const PageWrite& write : plan) {
    // Reading back starts only after all writes, when the last cabinet of the plan is still
    // addressed, so cabinet and page are selected anew for each entry.
    lumitrim::AddressCabinet(port, write.cabinet);
    lumitrim::SelectPage(port, write.page);
    const lumitrim::PairGainWords read = lumitrim::ReadPairGainWords(port);
    if (!SameWords(read, write.words)) mismatches.push_back({write, read});
  }
  return mismatches;
}

}  // namespace wallctl
