#pragma once
// The three transfers every Lumitrim procedure is made of: a register write,
// a register read and a wait, to the cabinet at the port's bus address.
//
// A procedure is written once over a TransferSink. On the hardware the sink
// sends each transfer over the bridge and waits for real; the same procedure
// run against a WaitTally adds up its fixed waits and its bridge calls
// without a bus, and against a TransferList records its writes, each with
// the wait after it, so that a host can interleave several cabinets' writes.

#include <vector>

#include "formats/BusTime.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/PagePlan.h"

namespace lumitrim {

class TransferSink {
 public:
  virtual ~TransferSink() = default;
  virtual void Write(int bus, int reg, int value) = 0;
  // 0..65535; 0 when the cabinet does not answer.
  virtual int Read(int bus, int reg) = 0;
  virtual void Wait(int milliseconds) = 0;
};

// The bridge and the process clock.
class HardwareSink final : public TransferSink {
 public:
  void Write(int bus, int reg, int value) override;
  int Read(int bus, int reg) override;
  void Wait(int milliseconds) override;
};

// Adds up the waits and the bridge calls as the hardware sink makes them: a
// write is one SetFPGA of a word, a read one GetFPGA. Reads answer 0: no
// Lumitrim procedure waits or sends more or less for what it reads.
class WaitTally final : public TransferSink {
 public:
  void Write(int, int, int) override { addCall(formats::bus::kWordWriteBytes); }
  int Read(int, int) override {
    addCall(formats::bus::kWordReadBytes);
    return 0;
  }
  void Wait(int milliseconds) override { figures_.waitMs += milliseconds; }
  long long total() const { return figures_.waitMs; }
  const formats::HardwareFigures& figures() const { return figures_; }

 private:
  void addCall(int busBytes) {
    ++figures_.transfers;
    figures_.busBytes += busBytes;
  }

  formats::HardwareFigures figures_;
};

// The writes in order, each carrying the wait after it. For write-only
// procedures: a read answers 0.
class TransferList final : public TransferSink {
 public:
  void Write(int bus, int reg, int value) override { list_.push_back({bus, reg, value, 0}); }
  int Read(int, int) override { return 0; }
  void Wait(int milliseconds) override;
  const std::vector<BusTransfer>& list() const { return list_; }

 private:
  std::vector<BusTransfer> list_;
};

// A procedure's view of the bus: the port gives the register table and the
// cabinet addressed, the sink carries the transfers.
struct Transfers {
  LumitrimPort& port;
  TransferSink& sink;

  void Write(int reg, int value) const { sink.Write(port.busAddress, reg, value); }
  int Read(int reg) const { return sink.Read(port.busAddress, reg); }
  void Wait(int milliseconds) const { sink.Wait(milliseconds); }
};

}  // namespace lumitrim
