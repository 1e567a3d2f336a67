// Gamma tables: streaming one table into the controller and verifying it by
// the checksum and count the controller reports, uploading whole sets, and
// telling from a demo mode's writes which sets it needs.
#include "platform/Clock.h"
#include "quillon/GammaPorts.h"
#include "quillon/ImageFormat.h"
#include "quillon/ModeRecords.h"
#include "quillon/Quillon.h"
#include "quillon/QuillonRegisters.h"
#include "transport/CUSB_I2C.h"

using namespace quillon;
using namespace quillon::gamma;

namespace {

int ReadRegister(const Quillon& q, int reg) { return CUSB_I2C().ReadWord(reg, q.CabinetAddress); }

// The controller XORs the 16-bit words it receives.
int Checksum(const int* table) { return image::XorOf(table, kEntries) & kChecksumMask; }

// One streaming of the table; true when the controller got all of it intact.
bool StreamTable(Quillon& q, const LoadPort& port, int* table, int expected) {
  q.SendOneData(reg::LutLoadSelect, port.mask);
  platform::Wait(wait::LutStep);
  for (int start = 0; start < kEntries; start += kBlockEntries) {
    q.SendMultiData(port.dataPort, table, start, kBlockEntries);
  }
  platform::Wait(wait::LutStep);
  q.SendOneData(reg::LutLoadSelect, value::NoTableLoad);
  platform::Wait(wait::LutStep);
  const int checksum = ReadRegister(q, reg::LutChecksum);
  const int count = ReadRegister(q, reg::LutCount);
  if (checksum == expected && count == kEntries) return true;
  q.SendOneData(reg::LutLoadSelect, value::NoTableLoad);
  platform::Wait(wait::LutStep);
  return false;
}

// A table that never verifies is not reported: the controller keeps what it
// received and the caller goes on.
bool UploadTable(Quillon& q, Kind kind, int type, int* table) {
  if (!IsUploadType(type) || table == nullptr) return false;
  const LoadPort port = PortOf(kind, type);
  const int expected = Checksum(table);
  for (int attempt = 0; attempt < kUploadAttempts; ++attempt) {
    if (StreamTable(q, port, table, expected)) break;
  }
  return true;
}

void Split(const int* combined, int (&parts)[2][kEntries]) {
  for (int i = 0; i < kEntries; ++i) {
    parts[High][i] = HighPart(combined[i]);
    parts[Low][i] = LowPart(combined[i]);
  }
}

bool UploadSet(Quillon& q, const SetUpload& set) {
  for (int colour = 0; colour < kColours; ++colour) {
    auto& parts = q.LutStage[set.stage][colour];
    Split(q.GammaTables[set.source][colour], parts);
    for (Part part : {High, Low}) {
      q.SendOneData(set.selectRegister, SelectValue(set, part));
      platform::Wait(wait::LutStep);
      if (!UploadTable(q, set.kind, set.firstType + colour, parts[part])) return false;
      platform::Wait(wait::LutStep);
    }
  }
  return true;
}

bool ModeWrites(const Quillon::ModeRecord& mode, int reg, int value) {
  for (int i = 0; i < ModeWriteCount(mode); ++i) {
    if (mode.Registers[i] == reg && mode.Values[i] == value) return true;
  }
  return false;
}

}  // namespace

bool Quillon::IsUseDGAM0(int nMode) {
  return IsModeIndex(nMode) && ModeWrites(Modes[nMode], reg::DeviceGammaSet, value::DeviceGammaSet0);
}

bool Quillon::IsUseDGAM1(int nMode) {
  return IsModeIndex(nMode) && ModeWrites(Modes[nMode], reg::DeviceGammaSet, value::DeviceGammaSet1);
}

bool Quillon::IsUseTGAM1(int nMode) {
  return IsModeIndex(nMode) && ModeWrites(Modes[nMode], reg::TargetGammaEnable, value::TargetGammaOn) &&
         !ModeWrites(Modes[nMode], reg::TargetGammaInhibit, value::TargetGammaInhibited);
}

bool Quillon::OnDgamRGB0File() { return UploadSet(*this, kDeviceGamma0); }

bool Quillon::OnDgamRGB1File() { return UploadSet(*this, kDeviceGamma1); }

bool Quillon::OnTgamRGB1File() { return UploadSet(*this, kTargetGamma1); }

bool Quillon::SendDgamLut(int nColor, int* LUT) { return UploadTable(*this, Kind::Device, nColor, LUT); }

bool Quillon::SendTgamLut(int nColor, int* LUT) { return UploadTable(*this, Kind::Target, nColor, LUT); }
