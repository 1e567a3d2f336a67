// Demo modes: switching the whole wall to one of the modes stored in a bin
// image, with the gamma sets the mode needs, then letting the screen settle.
#include <vector>

#include "quillon/ModeRecords.h"
#include "quillon/Procedures.h"
#include "quillon/Quillon.h"
#include "quillon/QuillonRegisters.h"

using namespace quillon;

namespace {

// A write to all cabinets at once has no single acknowledgement to rely on,
// so the mode's writes go out three times over.
constexpr int kReplayPasses = 3;

void ReplayWrites(TransferSink& t, const Quillon::ModeRecord& mode) {
  for (int pass = 0; pass < kReplayPasses; ++pass) {
    for (int i = 0; i < ModeWriteCount(mode); ++i) t.WriteWord(mode.Registers[i], mode.Values[i]);
    t.Wait(wait::ModeStep);
  }
}

void StrobeApply(TransferSink& t) {
  t.WriteWord(reg::ApplyChanges, strobe::Idle);
  t.Wait(wait::Apply);
  t.WriteWord(reg::ApplyChanges, strobe::Fire);
  t.Wait(wait::Apply);
  t.Wait(wait::AfterApply);
}

// A set loads only when the mode both allows it and selects it; target
// gamma #1 first, then device gamma #0 and #1.
std::vector<const gamma::SetUpload*> SetsToLoad(Quillon& q, int nMode) {
  const Quillon::ModeRecord& mode = q.Modes[nMode];
  std::vector<const gamma::SetUpload*> sets;
  if (mode.UseTGAM1 != 0 && q.IsUseTGAM1(nMode)) sets.push_back(&gamma::kTargetGamma1);
  if (mode.UseDGAM0 != 0 && q.IsUseDGAM0(nMode)) sets.push_back(&gamma::kDeviceGamma0);
  if (mode.UseDGAM1 != 0 && q.IsUseDGAM1(nMode)) sets.push_back(&gamma::kDeviceGamma1);
  return sets;
}

}  // namespace

bool quillon::SwitchMode(TransferSink& t, Quillon& q, const Quillon::ModeRecord& mode,
                         std::span<const gamma::SetUpload* const> sets) {
  t.WriteWord(reg::ModeSwitch, value::ModeSwitchOn);
  t.Wait(wait::ModeStep);
  ReplayWrites(t, mode);
  bool result = true;
  for (const gamma::SetUpload* set : sets) {
    if (!result) break;
    result = UploadSet(t, q, *set);
  }
  StrobeApply(t);
  t.WriteWord(reg::ModeSwitch, value::ModeSwitchOff);
  t.Wait(wait::Settle);
  return result;
}

bool Quillon::DemoMode(int nMode, bool isPixel25, const char* path) {
  if (!IsModeIndex(nMode)) return false;
  if (!CheckEn()) return false;
  if (!ReadBinFile(isPixel25, path)) return false;

  HardwareSink hardware(*this);
  return SwitchMode(hardware, *this, Modes[nMode], SetsToLoad(*this, nMode));
}
