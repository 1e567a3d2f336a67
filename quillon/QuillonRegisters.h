#pragma once
// The cabinet controller's registers as Quillon uses them.

namespace quillon {

namespace reg {
constexpr int LutLoadSelect = 0x001;
constexpr int ModeSwitch = 0x003;
constexpr int EnableStatus = 0x013;
constexpr int TargetGammaSelect = 0x081;
constexpr int TargetGammaEnable = 0x082;
constexpr int TargetGammaRed = 0x084;
constexpr int TargetGammaGreen = 0x086;
constexpr int TargetGammaBlue = 0x088;
constexpr int TargetGammaInhibit = 0x089;
constexpr int DeviceGammaSelect = 0x096;
constexpr int DeviceGammaSet = 0x097;
constexpr int DeviceGammaRed = 0x098;
constexpr int DeviceGammaGreen = 0x09B;
constexpr int DeviceGammaBlue = 0x09E;
constexpr int LutChecksum = 0x162;
constexpr int LutCount = 0x163;
constexpr int ApplyChanges = 0x184;
}  // namespace reg

// Values the operations write to, or look for in, the registers above.
namespace value {
constexpr int NoTableLoad = 0;  // LutLoadSelect: no table is being streamed
constexpr int ModeSwitchOn = 1;
constexpr int ModeSwitchOff = 0;
constexpr int ApplyIdle = 0;  // ApplyChanges acts on its rising edge
constexpr int ApplyStrobe = 1;
constexpr int TargetGammaOn = 1;         // TargetGammaEnable
constexpr int TargetGammaInhibited = 1;  // TargetGammaInhibit
constexpr int DeviceGammaSet0 = 0;       // DeviceGammaSet
constexpr int DeviceGammaSet1 = 1;
}  // namespace value

// Waits, in ms, that the controller needs.
namespace wait {
constexpr int LutStep = 100;     // around each step of a gamma table load
constexpr int ModeStep = 100;    // after the mode switch and each replay pass
constexpr int Apply = 70;        // on each side of the ApplyChanges strobe
constexpr int AfterApply = 100;
constexpr int Settle = 110000;   // the screen settles into a new mode
constexpr int Eeprom = 10;       // after each EEPROM transfer: its write time
}  // namespace wait

}  // namespace quillon
