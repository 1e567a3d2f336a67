#pragma once
// How the controller loads gamma tables: the load mask and data port of each
// upload type, the sets and their select values, and how a combined 18-bit
// table splits into the two parts the controller takes.

#include "quillon/ImageFormat.h"
#include "quillon/QuillonRegisters.h"

namespace quillon::gamma {

constexpr int kEntries = image::gamma::HighEntries;
constexpr int kColours = image::gamma::Colours;  // red, green, blue
// A table goes out in four blocks; the controller counts and checksums what
// it received, and a table that does not verify is streamed again.
constexpr int kBlockEntries = 1024;
constexpr int kUploadAttempts = 3;
constexpr int kChecksumMask = 0xFFFF;

// Upload types 0..2 (set #0) and 3..5 (set #1) name red, green, blue; both
// sets load through the same ports, the select register chooses the set.
constexpr int kUploadTypes = 2 * kColours;
constexpr bool IsUploadType(int type) { return type >= 0 && type < kUploadTypes; }
constexpr int ColourOfType(int type) { return type % kColours; }

enum class Kind { Target, Device };

struct LoadPort {
  int mask;      // bit written to LutLoadSelect while the table streams
  int dataPort;  // register the table entries are streamed to
};

// By kind (target, device) and colour (red, green, blue).
constexpr LoadPort kLoadPorts[2][kColours] = {
    {{0x01, reg::TargetGammaRed}, {0x02, reg::TargetGammaGreen}, {0x04, reg::TargetGammaBlue}},
    {{0x08, reg::DeviceGammaRed}, {0x10, reg::DeviceGammaGreen}, {0x20, reg::DeviceGammaBlue}},
};

constexpr LoadPort PortOf(Kind kind, int type) { return kLoadPorts[kind == Kind::Target ? 0 : 1][ColourOfType(type)]; }

// A combined value is 18 bits. The controller takes the same two parts the
// image stores it as, each as a table of its own: bits 17..2 as the high
// part, bits 1..0 as the low part.
enum Part { High = 0, Low = 1 };
constexpr int kHighMask = 0xFFFF;
constexpr int HighPart(int combined) { return (combined >> image::gamma::LowBitsPerValue) & kHighMask; }
constexpr int LowPart(int combined) { return combined & image::gamma::LowBitsMask; }

// Places of the sets in Quillon::GammaTables and Quillon::LutStage.
namespace source {
constexpr int DeviceGamma0 = 0, DeviceGamma1 = 1, TargetGamma1 = 2;
}
namespace stage {
constexpr int DeviceGamma0 = 0, DeviceGamma1 = 1, TargetGamma1 = 3;
}

struct SetUpload {
  Kind kind;
  int source;          // set in GammaTables
  int stage;           // set in LutStage
  int selectRegister;  // takes 2 * number + part
  int number;          // the set's number in the controller
  int firstType;       // upload type of red; green and blue follow
};

constexpr SetUpload kDeviceGamma0{
    Kind::Device, source::DeviceGamma0, stage::DeviceGamma0, reg::DeviceGammaSelect, 0, 0};
constexpr SetUpload kDeviceGamma1{
    Kind::Device, source::DeviceGamma1, stage::DeviceGamma1, reg::DeviceGammaSelect, 1, 3};
constexpr SetUpload kTargetGamma1{
    Kind::Target, source::TargetGamma1, stage::TargetGamma1, reg::TargetGammaSelect, 1, 3};

constexpr int SelectValue(const SetUpload& set, Part part) { return 2 * set.number + part; }

}  // namespace quillon::gamma
