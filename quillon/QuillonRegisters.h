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

}  // namespace quillon
