/*
 * Stops a job on the wall at a wait and words what it had done by then. The InterruptWatch
 * registers itself as an observer of the platform's waits for as long as it lives; Observe sums
 * their lengths and, once a signal has come in, passes the sum to HowFar and the text to `stop`.
 * Time waited is the only measure of progress, so the EEPROM report holds only while the write
 * waits as EepromBlockWriteWaits says.
 */
#include "tools/wallctl/Interruption.h"

#include "platform/Clock.h"
#include "platform/Interrupt.h"
#include "quillon/ImageView.h"
#include "quillon/ProcedureWaits.h"
#include "tools/wallctl/Report.h"

namespace wallctl {
namespace {

// Each block is written, then read back, each transfer followed by a wait.
std::string EepromWriteHowFar(long long done) {
  namespace view = quillon::view;
  // Whole blocks of waits are finished blocks; the rest belongs to the block under way, which is
  // told as written but not verified. If a block took 20 ms and held 32 bytes, 50 ms done would
  // give block 2: bytes 0 to 63 verified, 64 to 95 written.
  const long long perBlock = quillon::EepromBlockWriteWaits();
  const long long block = done / perBlock;
  const long long verifiedEnd = block * view::kWriteBlockBytes;
  const long long writtenEnd = verifiedEnd + view::kWriteBlockBytes;
  return Line("the EEPROM write stopped at block ", block, " of ", view::kImageSize / view::kWriteBlockBytes,
              ". Written and verified: bytes 0 to ",
              verifiedEnd - 1, "; written, not verified: bytes ", verifiedEnd, " to ", writtenEnd - 1,
              "; still the earlier image: bytes ", writtenEnd, " to ", view::kImageSize - 1,
              ". The EEPROM holds a mixed image: write it again");
}

}  // namespace

ExitCode InterruptedExitCode() {
  // An interrupt from the keyboard, signal 2, gives 130.
  return static_cast<ExitCode>(kSignalExitBase + static_cast<int>(platform::InterruptSignal()));
}

std::string HowFar(const JobRow& row, long long budgetMs, long long waitsDoneMs) {
  const std::string name = JobName(row);
  // Chosen by the job's name as JobName gives it, so renaming that job would silently turn its
  // report into the general one below.
  if (name == "eeprom write") return EepromWriteHowFar(waitsDoneMs);
  return Line("'", name, "' stopped after ", Duration(waitsDoneMs), " of ", Duration(budgetMs),
              " of waits; what reached the wall stays there");
}

// Keeps references to the row and the session, which must outlive the watch, and registers its own
// address, which is why it cannot be copied.
InterruptWatch::InterruptWatch(const JobRow& row, long long budgetMs, const Session& session,
                               std::function<void(const std::string&)> stop)
    : row_(row), budget_(budgetMs), session_(session), stop_(std::move(stop)) {
  platform::CatchInterrupt();
  handle_ = platform::AddWaitObserver(&InterruptWatch::Observe, this);
}

// Without this the next wait would call Observe with a pointer to a watch that is gone.
InterruptWatch::~InterruptWatch() { platform::RemoveWaitObserver(handle_); }

// Static because the observer is registered as a plain function with a pointer beside it; that
// pointer is the watch.
void InterruptWatch::Observe(int milliseconds, void* self) {
  auto& watch = *static_cast<InterruptWatch*>(self);
  if (platform::Interrupted() && !watch.session_.stopsItself()) {
    // The wall gets the time its last transfer needs before the run ends.
    if (!platform::IsVirtualTime()) platform::SleepPrecisely(milliseconds);
    // done_ does not yet include the wait now starting, though its time may just have been slept.
    watch.stop_(HowFar(watch.row_, watch.budget_, watch.done_));
  }
  // Added last, so that at each call done_ covers only the earlier waits: after waits of 10 and 10
  // ms the third call sees 20.
  watch.done_ += milliseconds;
}

}  // namespace wallctl
