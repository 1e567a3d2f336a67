// The wall's gains page by page: the plan, its write and its waits, the
// write running the same procedure on the hardware that the waits and the
// progress run against a tally.
#include "lumitrim/PagePlan.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "lumitrim/CabinetAccess.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/Procedures.h"
#include "platform/Clock.h"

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

std::size_t PageTransferCount(const PageWrite& write) {
  LumitrimPort scratch;
  TransferList list;
  WriteGainPage({scratch, list}, write.page, write.words);
  return list.list().size();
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

constexpr long long kNsPerMs = 1'000'000;
// A clock read in whole ms may show a wait begun in the middle of a ms as
// up to 1 ms longer than it is: a wait measured on it gets that ms more.
constexpr long long kClockStepMs = 1;

// One cabinet's part of a plan's write: its transfers as WritePages sends
// them, where each of its pages ends, and how far it has got.
struct CabinetRun {
  int cabinet = 0;
  std::vector<BusTransfer> transfers;
  std::vector<int> pages;
  std::vector<std::size_t> pageEnds;  // the index after each page's last transfer
  std::size_t next = 0;
  std::size_t end = 0;  // transfers.size(), or where it stopped
  std::size_t pagesDone = 0;
  long long readyAtMs = 0;  // on the schedule's clock
  int pendingMs = 0;        // the wait its last transfer needs
  bool active = false;
  bool done = false;

  bool atPageStart() const {
    return pagesDone < pages.size() && next == (pagesDone == 0 ? 0 : pageEnds[pagesDone - 1]);
  }
};

std::vector<CabinetRun> CabinetRunsOf(const PagePlan& plan) {
  std::vector<CabinetRun> runs;
  for (const int cabinet : CabinetsOf(plan)) {
    CabinetRun run;
    run.cabinet = cabinet;
    run.transfers = CabinetWriteTransfers(plan, cabinet);
    run.end = run.transfers.size();
    std::size_t end = 0;
    for (const PageWrite& write : plan) {
      if (write.cabinet != cabinet) continue;
      end += PageTransferCount(write);
      run.pages.push_back(write.page);
      run.pageEnds.push_back(end);
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

// Serves the cabinets' transfers on one bus: always the cabinet whose next
// transfer may go first, each transfer after the wait the cabinet's last
// one needs, measured on `now`. A wait that follows the cabinet's own last
// transfer is made whole, as its procedure makes it; one after other
// cabinets' transfers only for what remains of it. Each cabinet ends with
// the wait its last transfer needs. Once `stopAsked` answers true, no
// cabinet starts another page or is started; one with all its pages stored
// still gets its pulse.
void RunSchedule(std::vector<CabinetRun>& runs, WriteOrder order, TransferSink& sink,
                 const std::function<long long()>& now, StopQuery stopAsked) {
  std::size_t started = 0;
  bool stopping = false;
  const auto start = [&] {
    if (started < runs.size() && !stopping) {
      runs[started].active = true;
      runs[started++].readyAtMs = now();
    }
  };
  start();
  while (order == WriteOrder::SideBySide && started < runs.size()) start();
  std::size_t lastSender = runs.size();
  for (;;) {
    CabinetRun* run = nullptr;
    for (CabinetRun& r : runs) {
      if (r.active && !r.done && (run == nullptr || r.readyAtMs < run->readyAtMs)) run = &r;
    }
    if (run == nullptr) break;
    const auto index = static_cast<std::size_t>(run - runs.data());
    if (lastSender == index) {
      sink.Wait(run->pendingMs);
    } else if (run->pendingMs > 0) {
      sink.Wait(static_cast<int>(std::max(0LL, run->readyAtMs + kClockStepMs - now())));
      lastSender = runs.size();
    }
    run->pendingMs = 0;
    if (run->atPageStart() && !stopping && stopAsked != nullptr && stopAsked()) stopping = true;
    if (stopping && run->atPageStart()) run->end = run->next;
    if (run->next == run->end) {
      run->done = true;
      if (order == WriteOrder::OneAtATime) start();
      continue;
    }
    const BusTransfer& transfer = run->transfers[run->next++];
    sink.Write(transfer.bus, transfer.reg, transfer.value);
    if (run->pagesDone < run->pages.size() && run->next == run->pageEnds[run->pagesDone]) ++run->pagesDone;
    run->pendingMs = transfer.delayMs;
    run->readyAtMs = now() + transfer.delayMs;
    lastSender = index;
  }
}

// A bus whose register writes each take a fixed time, on a clock read in
// whole ms as the hardware's is.
class ModelBus final : public TransferSink {
 public:
  explicit ModelBus(double writeMs) : writeNs_(std::llround(writeMs * static_cast<double>(kNsPerMs))) {}
  void Write(int, int, int) override {
    ns_ += writeNs_;
    busNs_ += writeNs_;
  }
  int Read(int, int) override { return 0; }
  void Wait(int milliseconds) override {
    if (milliseconds <= 0) return;
    ns_ += milliseconds * kNsPerMs;
    waitsMs_ += milliseconds;
  }
  long long nowMs() const { return ns_ / kNsPerMs; }
  PlanSchedule schedule() const { return {WholeMsUp(ns_), WholeMsUp(busNs_), waitsMs_}; }

 private:
  static long long WholeMsUp(long long ns) { return (ns + kNsPerMs - 1) / kNsPerMs; }

  long long writeNs_;
  long long ns_ = 0;
  long long busNs_ = 0;
  long long waitsMs_ = 0;
};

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
  return WritePlan(port, plan, WriteOrder::OneAtATime).mismatches;
}

PlanWriteResult WritePlan(LumitrimPort& port, const PagePlan& plan, WriteOrder order, StopQuery stopAsked) {
  HardwareSink hardware;
  std::vector<CabinetRun> runs = CabinetRunsOf(plan);
  RunSchedule(runs, order, hardware, [] { return platform::Now(); }, stopAsked);
  PlanWriteResult result;
  for (const CabinetRun& run : runs) {
    const auto stored = static_cast<std::ptrdiff_t>(run.pagesDone);
    result.cabinets.push_back({run.cabinet, {run.pages.begin(), run.pages.begin() + stored},
                               run.next == run.transfers.size()});
    if (!result.cabinets.back().applied) result.stopped = true;
  }
  if (result.stopped) return result;
  const Transfers t{port, hardware};
  for (const PageWrite& write : plan) {
    AddressCabinet(port, write.cabinet);
    SelectPage(t, write.page);
    const PairGainWords read = ReadPairGainWords(t);
    if (read != write.words) result.mismatches.push_back({write, read});
  }
  return result;
}

PlanSchedule ScheduleOf(const PagePlan& plan, WriteOrder order, double writeMs) {
  ModelBus bus(writeMs);
  std::vector<CabinetRun> runs = CabinetRunsOf(plan);
  RunSchedule(runs, order, bus, [&bus] { return bus.nowMs(); }, nullptr);
  return bus.schedule();
}

std::vector<BusTransfer> CabinetWriteTransfers(const PagePlan& plan, int cabinet) {
  LumitrimPort port;
  AddressCabinet(port, cabinet);
  TransferList list;
  WriteCabinetPages({port, list}, plan, cabinet);
  return list.list();
}

}  // namespace lumitrim
