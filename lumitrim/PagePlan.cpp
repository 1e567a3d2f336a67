// The wall's gains page by page: the plan, its write and its waits, the
// write running the same procedure on the hardware that the waits and the
// progress run against a tally.
#include "lumitrim/PagePlan.h"

#include <algorithm>

#include "lumitrim/CabinetAccess.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/Procedures.h"

namespace lumitrim {
namespace {

// The waits of one cabinet's part of the plan, run without a bus.
long long CabinetWaits(const PagePlan& plan, int cabinet) {
  LumitrimPort scratch;
  WaitTally tally;
  WriteCabinetPages({scratch, tally}, plan, cabinet);
  return tally.total();
}

long long PageWaits(const PageWrite& write) {
  LumitrimPort scratch;
  WaitTally tally;
  WriteGainPage({scratch, tally}, write.page, write.words);
  return tally.total();
}

// The pages of the cabinet stored within `waitsDoneMs` of its waits.
std::vector<int> PagesStoredWithin(const PagePlan& plan, int cabinet, long long waitsDoneMs) {
  std::vector<int> pages;
  long long end = 0;
  for (const PageWrite& write : plan) {
    if (write.cabinet != cabinet) continue;
    end += PageWaits(write);
    if (end > waitsDoneMs) break;
    pages.push_back(write.page);
  }
  return pages;
}

}  // namespace

void WriteCabinetPages(const Transfers& t, const PagePlan& plan, int cabinet) {
  for (const PageWrite& write : plan) {
    if (write.cabinet == cabinet) WriteGainPage(t, write.page, write.words);
  }
  // Makes the cabinet show the pages just stored.
  PulseApplyChanges(t);
}

WallModuleGains ReadWallGains(LumitrimPort& port, int count) {
  HardwareSink hardware;
  WallModuleGains wall;
  for (int cabinet = 0; cabinet < count; ++cabinet) {
    AddressCabinet(port, cabinet);
    wall.push_back(ReadCabinetGains({port, hardware}));
  }
  return wall;
}

PagePlan PagesThatDiffer(const WallModuleGains& now, const WallModuleGains& wanted) {
  PagePlan plan;
  const std::size_t count = std::min(now.size(), wanted.size());
  for (std::size_t cabinet = 0; cabinet < count; ++cabinet) {
    for (int pair = 0; pair < kGainPageCount; ++pair) {
      const int page = GainPageOfPair(pair);
      const PairGainWords words = PageWords(wanted[cabinet], page);
      if (words != PageWords(now[cabinet], page)) plan.push_back({static_cast<int>(cabinet), page, words});
    }
  }
  return plan;
}

std::vector<int> CabinetsOf(const PagePlan& plan) {
  std::vector<int> cabinets;
  for (const PageWrite& write : plan) {
    if (cabinets.empty() || cabinets.back() != write.cabinet) cabinets.push_back(write.cabinet);
  }
  return cabinets;
}

long long PlanWaits(const PagePlan& plan) {
  long long total = 0;
  for (const int cabinet : CabinetsOf(plan)) total += CabinetWaits(plan, cabinet);
  return total;
}

PlanProgress ProgressOf(const PagePlan& plan, long long waitsDoneMs) {
  PlanProgress progress;
  long long end = 0;
  for (const int cabinet : CabinetsOf(plan)) {
    const long long start = end;
    end += CabinetWaits(plan, cabinet);
    if (end <= waitsDoneMs) {
      progress.written.push_back(cabinet);
    } else if (progress.inPart < 0) {
      progress.inPart = cabinet;
      progress.inPartPages = PagesStoredWithin(plan, cabinet, waitsDoneMs - start);
    } else {
      progress.notWritten.push_back(cabinet);
    }
  }
  return progress;
}

std::vector<PageMismatch> WritePages(LumitrimPort& port, const PagePlan& plan) {
  HardwareSink hardware;
  const Transfers t{port, hardware};
  for (const int cabinet : CabinetsOf(plan)) {
    AddressCabinet(port, cabinet);
    WriteCabinetPages(t, plan, cabinet);
  }
  std::vector<PageMismatch> mismatches;
  for (const PageWrite& write : plan) {
    AddressCabinet(port, write.cabinet);
    SelectPage(t, write.page);
    const PairGainWords read = ReadPairGainWords(t);
    if (read != write.words) mismatches.push_back({write, read});
  }
  return mismatches;
}

std::vector<BusTransfer> CabinetWriteTransfers(const PagePlan& plan, int cabinet) {
  LumitrimPort port;
  AddressCabinet(port, cabinet);
  TransferList list;
  WriteCabinetPages({port, list}, plan, cabinet);
  return list.list();
}

}  // namespace lumitrim
