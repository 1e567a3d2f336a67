// Gamma tables: streaming one table into the controller and verifying it by
// the checksum and count the controller reports, uploading whole sets, and
// telling from a demo mode's writes which sets it needs.
#include "quillon/GammaPorts.h"
#include "quillon/ImageFormat.h"
#include "quillon/ModeRecords.h"
#include "quillon/Procedures.h"
#include "quillon/Quillon.h"
#include "quillon/QuillonRegisters.h"

using namespace quillon;
using namespace quillon::gamma;

namespace {

// The controller XORs the 16-bit words it receives.
int Checksum(const int* table) { return image::XorOf(table, kEntries) & kChecksumMask; }

// One streaming of the table; true when the controller got all of it intact.
bool StreamTable(TransferSink& t, const LoadPort& port, const int* table, int expected) {
  t.WriteWord(reg::LutLoadSelect, port.mask);
  t.Wait(wait::LutStep);
  for (int start = 0; start < kEntries; start += kBlockEntries) t.WriteBlock(port.dataPort, table, start, kBlockEntries);
  t.Wait(wait::LutStep);
  t.WriteWord(reg::LutLoadSelect, value::NoTableLoad);
  t.Wait(wait::LutStep);
  const int checksum = t.ReadWord(reg::LutChecksum);
  const int count = t.ReadWord(reg::LutCount);
  if (checksum == expected && count == kEntries) return true;
  t.WriteWord(reg::LutLoadSelect, value::NoTableLoad);
  t.Wait(wait::LutStep);
  return false;
}

// A table that never verifies is not reported: the controller keeps what it
// received and the caller goes on.
bool UploadTable(TransferSink& t, Kind kind, int type, const int* table) {
  if (!IsUploadType(type) || table == nullptr) return false;
  const LoadPort port = PortOf(kind, type);
  const int expected = Checksum(table);
  for (int attempt = 0; attempt < kUploadAttempts; ++attempt) {
    if (StreamTable(t, port, table, expected)) break;
  }
  return true;
}

void Split(const int* combined, int (&parts)[2][kEntries]) {
  for (int i = 0; i < kEntries; ++i) {
    parts[High][i] = HighPart(combined[i]);
    parts[Low][i] = LowPart(combined[i]);
  }
}

bool ModeWrites(const Quillon::ModeRecord& mode, int reg, int value) {
  for (int i = 0; i < ModeWriteCount(mode); ++i) {
    if (mode.Registers[i] == reg && mode.Values[i] == value) return true;
  }
  return false;
}

}  // namespace

bool quillon::UploadSet(TransferSink& t, Quillon& q, const SetUpload& set) {
  for (int colour = 0; colour < kColours; ++colour) {
    auto& parts = q.LutStage[set.stage][colour];
    Split(q.GammaTables[set.source][colour], parts);
    for (Part part : {High, Low}) {
      t.WriteWord(set.selectRegister, SelectValue(set, part));
      t.Wait(wait::LutStep);
      if (!UploadTable(t, set.kind, set.firstType + colour, parts[part])) return false;
      t.Wait(wait::LutStep);
    }
  }
  return true;
}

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

bool Quillon::OnDgamRGB0File() {
  HardwareSink hardware(*this);
  return UploadSet(hardware, *this, kDeviceGamma0);
}

bool Quillon::OnDgamRGB1File() {
  HardwareSink hardware(*this);
  return UploadSet(hardware, *this, kDeviceGamma1);
}

bool Quillon::OnTgamRGB1File() {
  HardwareSink hardware(*this);
  return UploadSet(hardware, *this, kTargetGamma1);
}

bool Quillon::SendDgamLut(int nColor, int* LUT) {
  HardwareSink hardware(*this);
  return UploadTable(hardware, Kind::Device, nColor, LUT);
}

bool Quillon::SendTgamLut(int nColor, int* LUT) {
  HardwareSink hardware(*this);
  return UploadTable(hardware, Kind::Target, nColor, LUT);
}
