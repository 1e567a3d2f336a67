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

}  // namespace

WallModuleGains ReadWallGains(LumitrimPort& port, int count) {
  WallModuleGains wall;
  for (int cabinet = 0; cabinet < count; ++cabinet) {
    lumitrim::AddressCabinet(port, cabinet);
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
    if (cabinets.empty() || cabinets.back() != write.cabinet) cabinets.push_back(write.cabinet);
  }
  return cabinets;
}

long long PageWriteWaits(const std::vector<PageWrite>& plan) {
  return static_cast<long long>(plan.size()) * waits::kStrobeSteps * waits::kStore +
         static_cast<long long>(CabinetsOf(plan).size()) * waits::kApplyPulse;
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
    lumitrim::AddressCabinet(port, write.cabinet);
    lumitrim::SelectPage(port, write.page);
    const lumitrim::PairGainWords read = lumitrim::ReadPairGainWords(port);
    if (!SameWords(read, write.words)) mismatches.push_back({write, read});
  }
  return mismatches;
}

}  // namespace wallctl
