#pragma once
// The cabinet controller registers that the simulated wall gives a meaning
// to, and the values they take. Every other register just holds what was
// written last.
//
// The wall keeps this description of its own rather than using
// controller/Registers.h: it models the hardware, not our code, so that a
// wrong number in the libraries' table shows up as wrong traffic instead of
// being agreed with. With the tests' literal register numbers it is the
// independent check of that table.

#include <array>

#include "sim/SimulatedWall.h"

namespace sim {

namespace reg {
constexpr int LutLoadSelect = 1;
constexpr int PatternBypass = 4;
constexpr int EnableStatus = 19;
constexpr int PatternMode = 36;
constexpr int PatternLeft = 37;  // the window, in percent of the cabinet's screen
constexpr int PatternTop = 38;
constexpr int PatternWidth = 39;
constexpr int PatternHeight = 40;
constexpr int PatternRed = 41;
constexpr int PatternGreen = 42;
constexpr int PatternBlue = 43;
constexpr int Matrix0 = 86;  // Matrix0 .. Matrix8 are 86 .. 94
constexpr int Matrix4 = 90;
constexpr int Matrix8 = 94;
constexpr int MatrixCount = 9;
constexpr int TargetGammaSelect = 129;
constexpr int TargetGammaRed = 132;
constexpr int TargetGammaGreen = 134;
constexpr int TargetGammaBlue = 136;
constexpr int PageSelect = 141;
constexpr int FlashCommand = 147;
constexpr int DeviceGammaSelect = 150;
constexpr int DeviceGammaRed = 152;
constexpr int DeviceGammaGreen = 155;
constexpr int DeviceGammaBlue = 158;
constexpr int GainStoreStrobe = 304;
constexpr int PairGainRed = 306;
constexpr int PairGainGreen = 310;
constexpr int PairGainBlue = 314;
constexpr int RecordStoreStrobe = 320;
constexpr int SerialWrite0 = 326;  // SerialWrite0 .. SerialWrite7 are 326 .. 333
constexpr int PcDateWrite = 336;
constexpr int PcNumberWrite = 337;
constexpr int SerialRead0 = 342;  // SerialRead0 .. SerialRead7 are 342 .. 349
constexpr int SerialWordCount = 8;
constexpr int PcDateRead = 352;
constexpr int PcNumberRead = 353;
constexpr int LutChecksum = 354;  // read only
constexpr int LutCount = 355;     // read only
constexpr int ApplyChanges = 388;
}  // namespace reg

constexpr bool IsRegisterNumber(int number) { return number >= 0 && number < kRegisterCount; }

// Registers that read back the selected page's pair gain words, in colour order.
constexpr std::array<int, 3> kPairGainRegisters{reg::PairGainRed, reg::PairGainGreen, reg::PairGainBlue};
// Matrix registers that a gain store takes as the red, green and blue words.
constexpr std::array<int, 3> kGainSourceRegisters{reg::Matrix0, reg::Matrix4, reg::Matrix8};

// Writes after which the controller is busy with an internal cycle and
// acknowledges nothing: the flash storing a page or a record, and the
// take-up of the stored pages. A strobe starts its cycle on its rising edge
// (0 -> non-zero); ApplyChanges is taken up on every write.
struct BusyCycle {
  int reg;
  bool risingEdgeOnly;
  int milliseconds;
};

constexpr std::array<BusyCycle, 3> kBusyCycles{{
    {reg::GainStoreStrobe, true, 75},
    {reg::RecordStoreStrobe, true, 80},
    {reg::ApplyChanges, false, 70},
}};

// The EEPROM's internal write cycle after a block written to it.
constexpr int kEepromWriteCycleMs = 10;

// FlashCommand: Open then Idle opens the bracket, Close then Idle closes it.
namespace flash {
constexpr int Idle = 0;
constexpr int Open = 2;
constexpr int Close = 3;
}  // namespace flash

// Values in a register at power-up that are not 0.
constexpr int kEnabled = 1;  // EnableStatus of a working cabinet

// A pair gain word: the even module in bits 13..7, the odd one in bits 6..0.
constexpr int kGainMask = 0x7F;
constexpr int kEvenGainShift = 7;
constexpr int kPairWordMask = 0x3FFF;

// Gamma data ports: the LutLoadSelect bit that lets a port's words into the
// upload, and which table family and colour they fill.
struct GammaPort {
  int reg;
  int mask;
  bool device;  // device gamma (select 150), else target gamma (select 129)
  int colour;   // 0 red, 1 green, 2 blue
};

constexpr std::array<GammaPort, 6> kGammaPorts{{
    {reg::TargetGammaRed, 1, false, 0},
    {reg::TargetGammaGreen, 2, false, 1},
    {reg::TargetGammaBlue, 4, false, 2},
    {reg::DeviceGammaRed, 8, true, 0},
    {reg::DeviceGammaGreen, 16, true, 1},
    {reg::DeviceGammaBlue, 32, true, 2},
}};

}  // namespace sim
