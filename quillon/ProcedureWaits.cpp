// Each query runs its operation's procedure against a wait tally, on an
// object of its own, so that the waits are the procedure's and nothing else's.
#include "quillon/ProcedureWaits.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>

#include "quillon/ImageFormat.h"
#include "quillon/Procedures.h"

namespace quillon {
namespace {

// The sets a demo mode loads, in the order it loads them.
constexpr const gamma::SetUpload* kModeSets[] = {&gamma::kTargetGamma1, &gamma::kDeviceGamma0, &gamma::kDeviceGamma1};

// A valid version record with a one-character text.
std::vector<unsigned char> ValidVersionRecord() {
  namespace v = image::version;
  constexpr unsigned char kText = 'V';
  constexpr int kLength = 1;
  std::vector<unsigned char> record(static_cast<std::size_t>(v::Size(kLength)));
  record[v::Length.offset] = kLength;
  record[v::TextOffset] = kText;
  record[static_cast<std::size_t>(v::ChecksumOffset(kLength))] = kLength ^ kText;
  return record;
}

// The object is several hundred kilobytes: on the heap.
template <class Procedure>
long long WaitsOf(Procedure procedure, WaitTally tally = {}) {
  const auto q = std::make_unique<Quillon>();
  procedure(tally, *q);
  return tally.total();
}

}  // namespace

long long EepromReadWaits() {
  return WaitsOf([](TransferSink& t, Quillon& q) { ReadImage(t, q.Image); });
}

long long EepromWriteWaits() {
  return WaitsOf([](TransferSink& t, Quillon& q) { WriteImage(t, q.Image); });
}

long long EepromBlockWriteWaits() {
  return WaitsOf([](TransferSink& t, Quillon& q) { WriteImageBlock(t, q.Image, 0); });
}

long long VersionRecordWaits() {
  WaitTally tally;
  tally.Seed(image::version::kFixedOffset, ValidVersionRecord());
  return WaitsOf([](TransferSink& t, Quillon&) { ReadVersionText(t); }, std::move(tally));
}

long long GammaSetWaits() {
  return WaitsOf([](TransferSink& t, Quillon& q) { UploadSet(t, q, gamma::kDeviceGamma0); });
}

long long DemoModeWaits(int gammaSets) {
  const auto count = static_cast<std::size_t>(std::clamp(gammaSets, 0, static_cast<int>(std::size(kModeSets))));
  return WaitsOf([count](TransferSink& t, Quillon& q) {
    const Quillon::ModeRecord noWrites{};
    SwitchMode(t, q, noWrites, std::span(kModeSets).first(count));
  });
}

}  // namespace quillon
