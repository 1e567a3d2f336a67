// Each query runs its operation's procedure against a wait tally, on an
// object of its own, so that the figures are the procedure's and nothing
// else's.
#include "quillon/ProcedureWaits.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>

#include "quillon/ImageFormat.h"
#include "quillon/ModeRecords.h"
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
HardwareFigures FiguresOf(Procedure procedure, WaitTally tally = {}) {
  const auto q = std::make_unique<Quillon>();
  procedure(tally, *q);
  return tally.figures();
}

}  // namespace

HardwareFigures ScreenCheckFigures() {
  return FiguresOf([](TransferSink& t, Quillon&) { ScreenAnswers(t); });
}

HardwareFigures EepromReadFigures() {
  return FiguresOf([](TransferSink& t, Quillon& q) { ReadImage(t, q.Image); });
}

long long EepromReadWaits() { return EepromReadFigures().waitMs; }

HardwareFigures EepromWriteFigures() {
  return FiguresOf([](TransferSink& t, Quillon& q) { WriteImage(t, q.Image); });
}

long long EepromWriteWaits() { return EepromWriteFigures().waitMs; }

long long EepromBlockWriteWaits() {
  return FiguresOf([](TransferSink& t, Quillon& q) { WriteImageBlock(t, q.Image, 0); }).waitMs;
}

HardwareFigures VersionRecordFigures() {
  WaitTally tally;
  tally.Seed(image::version::kFixedOffset, ValidVersionRecord());
  return FiguresOf([](TransferSink& t, Quillon&) { ReadVersionText(t); }, std::move(tally));
}

long long VersionRecordWaits() { return VersionRecordFigures().waitMs; }

HardwareFigures GammaSetFigures() {
  return FiguresOf([](TransferSink& t, Quillon& q) { UploadSet(t, q, gamma::kDeviceGamma0); });
}

long long GammaSetWaits() { return GammaSetFigures().waitMs; }

HardwareFigures DemoModeFigures(int gammaSets, int modeWrites) {
  const auto count = static_cast<std::size_t>(std::clamp(gammaSets, 0, static_cast<int>(std::size(kModeSets))));
  return FiguresOf([count, modeWrites](TransferSink& t, Quillon& q) {
    // Any registers and values: the figures do not depend on them.
    Quillon::ModeRecord mode{};
    mode.PairCount = std::clamp(modeWrites, 0, kMaxModeWrites);
    ScreenAnswers(t);
    SwitchMode(t, q, mode, std::span(kModeSets).first(count));
  });
}

long long DemoModeWaits(int gammaSets) { return DemoModeFigures(gammaSets, 0).waitMs; }

}  // namespace quillon
