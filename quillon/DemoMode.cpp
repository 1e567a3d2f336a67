// Demo modes: switching the whole wall to one of the modes stored in a bin
// image, with the gamma sets the mode needs, then letting the screen settle.
#include "platform/Clock.h"
#include "quillon/ModeRecords.h"
#include "quillon/Quillon.h"
#include "quillon/QuillonRegisters.h"

using namespace quillon;

namespace {

// A write to all cabinets at once has no single acknowledgement to rely on,
// so the mode's writes go out three times over.
constexpr int kReplayPasses = 3;

void ReplayWrites(Quillon& q, const Quillon::ModeRecord& mode) {
  for (int pass = 0; pass < kReplayPasses; ++pass) {
    for (int i = 0; i < ModeWriteCount(mode); ++i) q.SendOneData(mode.Registers[i], mode.Values[i]);
    platform::Wait(wait::ModeStep);
  }
}

void StrobeApply(Quillon& q) {
  q.SendOneData(reg::ApplyChanges, strobe::Idle);
  platform::Wait(wait::Apply);
  q.SendOneData(reg::ApplyChanges, strobe::Fire);
  platform::Wait(wait::Apply);
  platform::Wait(wait::AfterApply);
}

}  // namespace

bool Quillon::DemoMode(int nMode, bool isPixel25, const char* path) {
  if (!IsModeIndex(nMode)) return false;
  if (!CheckEn()) return false;
  if (!ReadBinFile(isPixel25, path)) return false;

  SendOneData(reg::ModeSwitch, value::ModeSwitchOn);
  platform::Wait(wait::ModeStep);
  const bool needsTarget1 = IsUseTGAM1(nMode);
  const bool needsDevice0 = IsUseDGAM0(nMode);
  const bool needsDevice1 = IsUseDGAM1(nMode);
  const ModeRecord& mode = Modes[nMode];
  ReplayWrites(*this, mode);

  // A set loads only when the mode both allows it and selects it.
  bool result = true;
  if (mode.UseTGAM1 != 0 && needsTarget1) result = OnTgamRGB1File();
  if (mode.UseDGAM0 != 0 && needsDevice0 && result) result = OnDgamRGB0File();
  if (mode.UseDGAM1 != 0 && needsDevice1 && result) result = OnDgamRGB1File();

  StrobeApply(*this);
  SendOneData(reg::ModeSwitch, value::ModeSwitchOff);
  platform::Wait(wait::Settle);
  return result;
}
