#pragma once
// The values and waits Quillon uses with the cabinet controller's registers.

#include "controller/Registers.h"

namespace quillon {

namespace reg = controller::reg;
namespace strobe = controller::strobe;

// Values the operations write to, or look for in, the registers above.
namespace value {
constexpr int NoTableLoad = 0;  // LutLoadSelect: no table is being streamed
constexpr int ModeSwitchOn = 1;
constexpr int ModeSwitchOff = 0;
constexpr int TargetGammaOn = 1;         // TargetGammaEnable
constexpr int TargetGammaInhibited = 1;  // TargetGammaInhibit
constexpr int DeviceGammaSet0 = 0;       // DeviceGammaSet
constexpr int DeviceGammaSet1 = 1;
}  // namespace value

// Waits, in ms, that the controller needs.
namespace wait {
constexpr int LutStep = 100;     // around each step of a gamma table load
constexpr int ModeStep = 100;    // after the mode switch and each replay pass
constexpr int Apply = controller::wait::Apply;  // on each side of the ApplyChanges strobe
constexpr int AfterApply = 100;
constexpr int Settle = 110000;   // the screen settles into a new mode
constexpr int Eeprom = 10;       // after each EEPROM transfer: its write time
}  // namespace wait

}  // namespace quillon
