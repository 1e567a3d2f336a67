#pragma once
// The cabinet controller's registers: number, name and role of every register
// our code addresses, and the values its strobes and flash bracket take.
// Lumitrim, Quillon, the edge-correction engine and wallctl name registers
// from here and ask the table what a register does.
//
// Every register holds a 16-bit value; register numbers are 16-bit too.

#include <algorithm>
#include <array>
#include <string_view>

namespace controller {

enum class Role {
  ReadWrite,
  ReadOnly,      // the controller sets it: status, checksums, stored page values
  StoreStrobe,   // a rising edge (0, 1, 0) stores the data registers into the selected page
  ApplyStrobe,   // a rising edge (0, 1) makes the cabinets show what was stored
  FlashBracket,  // opens and closes a page for change around every store
};

struct Register {
  int number;
  std::string_view name;
  Role role;
};

constexpr int kValueMask = 0xFFFF;
constexpr int kMaxRegister = 0xFFFF;

namespace reg {
constexpr int LutLoadSelect = 1;
constexpr int ModeSwitch = 3;
constexpr int PatternBypass = 4;
constexpr int EnableStatus = 19;
constexpr int CabinetIdDisplay = 35;
constexpr int PatternMode = 36;
constexpr int PatternSetting1 = 37;  // window left, in percent of the screen width
constexpr int PatternSetting2 = 38;  // window top, in percent of the screen height
constexpr int PatternSetting3 = 39;  // window width, in percent
constexpr int PatternSetting4 = 40;  // window height, in percent
constexpr int PatternRed = 41;
constexpr int PatternGreen = 42;
constexpr int PatternBlue = 43;
constexpr int PixelCorrectionDisplay = 68;
constexpr int ColorMode = 82;
constexpr int CorrectionDisplay = 85;
// The live 3 x 3 correction matrix; Matrix0, Matrix4 and Matrix8 carry the
// red, green and blue gains that a gain store takes.
constexpr int Matrix0 = 86;
constexpr int Matrix1 = 87;
constexpr int Matrix2 = 88;
constexpr int Matrix3 = 89;
constexpr int Matrix4 = 90;
constexpr int Matrix5 = 91;
constexpr int Matrix6 = 92;
constexpr int Matrix7 = 93;
constexpr int Matrix8 = 94;
constexpr int MatrixCount = 9;
constexpr int TargetGammaSelect = 129;
constexpr int TargetGammaEnable = 130;
constexpr int TargetGammaRed = 132;
constexpr int TargetGammaGreen = 134;
constexpr int TargetGammaBlue = 136;
constexpr int TargetGammaInhibit = 137;
constexpr int PageSelect = 141;
constexpr int FlashCommand = 147;
constexpr int DeviceGammaSelect = 150;
constexpr int DeviceGammaSet = 151;
constexpr int DeviceGammaRed = 152;
constexpr int DeviceGammaGreen = 155;
constexpr int DeviceGammaBlue = 158;
constexpr int GainStoreStrobe = 304;
// The selected gain page's stored pair gain words.
constexpr int PairGainRed = 306;
constexpr int PairGainGreen = 310;
constexpr int PairGainBlue = 314;
constexpr int RecordStoreStrobe = 320;
constexpr int SpareRegister = 321;
// Serial number to store, two characters per register.
constexpr int SerialWrite0 = 326;
constexpr int SerialWrite1 = 327;
constexpr int SerialWrite2 = 328;
constexpr int SerialWrite3 = 329;
constexpr int SerialWrite4 = 330;
constexpr int SerialWrite5 = 331;
constexpr int SerialWrite6 = 332;
constexpr int SerialWrite7 = 333;
constexpr int SerialWordCount = 8;
constexpr int PcDateWrite = 336;
constexpr int PcNumberWrite = 337;
// The selected page's stored serial number and PC record.
constexpr int SerialRead0 = 342;
constexpr int SerialRead1 = 343;
constexpr int SerialRead2 = 344;
constexpr int SerialRead3 = 345;
constexpr int SerialRead4 = 346;
constexpr int SerialRead5 = 347;
constexpr int SerialRead6 = 348;
constexpr int SerialRead7 = 349;
constexpr int PcDateRead = 352;
constexpr int PcNumberRead = 353;
// What the last gamma table upload delivered: XOR of the values, and their count.
constexpr int LutChecksum = 354;
constexpr int LutCount = 355;
constexpr int ApplyChanges = 388;
}  // namespace reg

// In ascending register order.
inline constexpr std::array kRegisters{
    Register{reg::LutLoadSelect, "LutLoadSelect", Role::ReadWrite},
    Register{reg::ModeSwitch, "ModeSwitch", Role::ReadWrite},
    Register{reg::PatternBypass, "PatternBypass", Role::ReadWrite},
    Register{reg::EnableStatus, "EnableStatus", Role::ReadWrite},
    Register{reg::CabinetIdDisplay, "CabinetIdDisplay", Role::ReadWrite},
    Register{reg::PatternMode, "PatternMode", Role::ReadWrite},
    Register{reg::PatternSetting1, "PatternSetting1", Role::ReadWrite},
    Register{reg::PatternSetting2, "PatternSetting2", Role::ReadWrite},
    Register{reg::PatternSetting3, "PatternSetting3", Role::ReadWrite},
    Register{reg::PatternSetting4, "PatternSetting4", Role::ReadWrite},
    Register{reg::PatternRed, "PatternRed", Role::ReadWrite},
    Register{reg::PatternGreen, "PatternGreen", Role::ReadWrite},
    Register{reg::PatternBlue, "PatternBlue", Role::ReadWrite},
    Register{reg::PixelCorrectionDisplay, "PixelCorrectionDisplay", Role::ReadWrite},
    Register{reg::ColorMode, "ColorMode", Role::ReadWrite},
    Register{reg::CorrectionDisplay, "CorrectionDisplay", Role::ReadWrite},
    Register{reg::Matrix0, "Matrix0", Role::ReadWrite},
    Register{reg::Matrix1, "Matrix1", Role::ReadWrite},
    Register{reg::Matrix2, "Matrix2", Role::ReadWrite},
    Register{reg::Matrix3, "Matrix3", Role::ReadWrite},
    Register{reg::Matrix4, "Matrix4", Role::ReadWrite},
    Register{reg::Matrix5, "Matrix5", Role::ReadWrite},
    Register{reg::Matrix6, "Matrix6", Role::ReadWrite},
    Register{reg::Matrix7, "Matrix7", Role::ReadWrite},
    Register{reg::Matrix8, "Matrix8", Role::ReadWrite},
    Register{reg::TargetGammaSelect, "TargetGammaSelect", Role::ReadWrite},
    Register{reg::TargetGammaEnable, "TargetGammaEnable", Role::ReadWrite},
    Register{reg::TargetGammaRed, "TargetGammaRed", Role::ReadWrite},
    Register{reg::TargetGammaGreen, "TargetGammaGreen", Role::ReadWrite},
    Register{reg::TargetGammaBlue, "TargetGammaBlue", Role::ReadWrite},
    Register{reg::TargetGammaInhibit, "TargetGammaInhibit", Role::ReadWrite},
    Register{reg::PageSelect, "PageSelect", Role::ReadWrite},
    Register{reg::FlashCommand, "FlashCommand", Role::FlashBracket},
    Register{reg::DeviceGammaSelect, "DeviceGammaSelect", Role::ReadWrite},
    Register{reg::DeviceGammaSet, "DeviceGammaSet", Role::ReadWrite},
    Register{reg::DeviceGammaRed, "DeviceGammaRed", Role::ReadWrite},
    Register{reg::DeviceGammaGreen, "DeviceGammaGreen", Role::ReadWrite},
    Register{reg::DeviceGammaBlue, "DeviceGammaBlue", Role::ReadWrite},
    Register{reg::GainStoreStrobe, "GainStoreStrobe", Role::StoreStrobe},
    Register{reg::PairGainRed, "PairGainRed", Role::ReadOnly},
    Register{reg::PairGainGreen, "PairGainGreen", Role::ReadOnly},
    Register{reg::PairGainBlue, "PairGainBlue", Role::ReadOnly},
    Register{reg::RecordStoreStrobe, "RecordStoreStrobe", Role::StoreStrobe},
    Register{reg::SpareRegister, "SpareRegister", Role::ReadWrite},
    Register{reg::SerialWrite0, "SerialWrite0", Role::ReadWrite},
    Register{reg::SerialWrite1, "SerialWrite1", Role::ReadWrite},
    Register{reg::SerialWrite2, "SerialWrite2", Role::ReadWrite},
    Register{reg::SerialWrite3, "SerialWrite3", Role::ReadWrite},
    Register{reg::SerialWrite4, "SerialWrite4", Role::ReadWrite},
    Register{reg::SerialWrite5, "SerialWrite5", Role::ReadWrite},
    Register{reg::SerialWrite6, "SerialWrite6", Role::ReadWrite},
    Register{reg::SerialWrite7, "SerialWrite7", Role::ReadWrite},
    Register{reg::PcDateWrite, "PcDateWrite", Role::ReadWrite},
    Register{reg::PcNumberWrite, "PcNumberWrite", Role::ReadWrite},
    Register{reg::SerialRead0, "SerialRead0", Role::ReadOnly},
    Register{reg::SerialRead1, "SerialRead1", Role::ReadOnly},
    Register{reg::SerialRead2, "SerialRead2", Role::ReadOnly},
    Register{reg::SerialRead3, "SerialRead3", Role::ReadOnly},
    Register{reg::SerialRead4, "SerialRead4", Role::ReadOnly},
    Register{reg::SerialRead5, "SerialRead5", Role::ReadOnly},
    Register{reg::SerialRead6, "SerialRead6", Role::ReadOnly},
    Register{reg::SerialRead7, "SerialRead7", Role::ReadOnly},
    Register{reg::PcDateRead, "PcDateRead", Role::ReadOnly},
    Register{reg::PcNumberRead, "PcNumberRead", Role::ReadOnly},
    Register{reg::LutChecksum, "LutChecksum", Role::ReadOnly},
    Register{reg::LutCount, "LutCount", Role::ReadOnly},
    Register{reg::ApplyChanges, "ApplyChanges", Role::ApplyStrobe},
};

// The register of that number, or nullptr when our code gives it no meaning
// (it then just holds what was written last).
constexpr const Register* Find(int number) {
  const auto* found = std::lower_bound(kRegisters.begin(), kRegisters.end(), number,
                                       [](const Register& r, int n) { return r.number < n; });
  return found != kRegisters.end() && found->number == number ? found : nullptr;
}

constexpr const Register* FindByName(std::string_view name) {
  const auto* found =
      std::find_if(kRegisters.begin(), kRegisters.end(), [name](const Register& r) { return r.name == name; });
  return found == kRegisters.end() ? nullptr : found;
}

constexpr bool IsRegisterNumber(int number) { return number >= 0 && number <= kMaxRegister; }

constexpr bool HasRole(int number, Role role) {
  const Register* found = Find(number);
  return found != nullptr && found->role == role;
}

constexpr bool IsReadOnly(int number) { return HasRole(number, Role::ReadOnly); }
constexpr bool IsStoreStrobe(int number) { return HasRole(number, Role::StoreStrobe); }
constexpr bool IsApplyStrobe(int number) { return HasRole(number, Role::ApplyStrobe); }
constexpr bool IsFlashBracket(int number) { return HasRole(number, Role::FlashBracket); }

// FlashCommand: Open then Idle opens a page for change, Close then Idle closes it.
namespace flash {
constexpr int Idle = 0;
constexpr int Open = 2;
constexpr int Close = 3;
}  // namespace flash

// Store and apply strobes act on their rising edge from Idle to Fire.
namespace strobe {
constexpr int Idle = 0;
constexpr int Fire = 1;
}  // namespace strobe

// The test-pattern generator: PatternMode off, or one colour (the levels in
// PatternRed, PatternGreen, PatternBlue) filling the window PatternSetting1..4
// (left, top, width, height in percent of the cabinet's screen); shown in
// place of the picture while PatternBypass is ShowPattern.
namespace pattern {
constexpr int Off = 0;
constexpr int ColourWindow = 1;
constexpr int ShowPicture = 1;
constexpr int ShowPattern = 0;
constexpr int MaxLevel = 1023;
constexpr int WholeScreenPercent = 100;
}  // namespace pattern

// After each ApplyChanges write the cabinets need this long, in ms, before
// the next access.
namespace wait {
constexpr int Apply = 70;
}  // namespace wait

// The table is what the queries search: ascending, one entry per number, and
// the runs of consecutive registers in one piece.
static_assert(std::adjacent_find(kRegisters.begin(), kRegisters.end(), [](const Register& a, const Register& b) {
                return a.number >= b.number;
              }) == kRegisters.end());
static_assert(reg::Matrix8 == reg::Matrix0 + reg::MatrixCount - 1);
static_assert(reg::SerialWrite7 == reg::SerialWrite0 + reg::SerialWordCount - 1);
static_assert(reg::SerialRead7 == reg::SerialRead0 + reg::SerialWordCount - 1);

}  // namespace controller
