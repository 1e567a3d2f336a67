#pragma once
// Builds controller EEPROM images: a version text, up to three gamma sets and
// up to ten demo modes, laid out and checksummed the way the controller and
// Quillon's parser read them. For tools that author bin images and for tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "quillon/ImageView.h"

namespace imagewriter {

// The limits of the format, as Quillon's parsed records hold them; the rest
// from the format table, in ImageWriter.cpp.
constexpr int kImageSize = quillon::view::kImageSize;
constexpr int kGammaEntries = quillon::view::kGammaEntries;
extern const std::uint32_t kMaxGammaValue;
extern const int kMaxVersionLength;
constexpr int kMaxModes = quillon::view::kMaxModes;
constexpr int kMaxWrites = static_cast<int>(std::extent_v<decltype(Quillon::ModeRecord::Registers)>);
constexpr int kNameLength = static_cast<int>(std::extent_v<decltype(Quillon::ModeRecord::Name)>);
constexpr int kDescriptorLength = static_cast<int>(std::extent_v<decltype(Quillon::ModeRecord::Descriptor)>);

// One colour of a gamma set: 4,096 combined 18-bit values.
using GammaTable = std::array<std::uint32_t, kGammaEntries>;

struct GammaSet {
  GammaTable red{};
  GammaTable green{};
  GammaTable blue{};
};

// The image's gamma sets, in the order of ImageContent::gamma.
enum class GammaSlot { Device0, Device1, Target1 };
constexpr int kGammaSlots = quillon::view::kGammaSets;

struct RegisterWrite {
  std::uint16_t reg = 0;
  std::uint16_t value = 0;
};

// Mode flags bits (Option0, UseTGAM1, UseDGAM0, UseDGAM1); bits 4..7 are
// stored as given.
namespace mode_flag {
extern const std::uint8_t Option0;
extern const std::uint8_t UseTGAM1;
extern const std::uint8_t UseDGAM0;
extern const std::uint8_t UseDGAM1;
}  // namespace mode_flag

struct Mode {
  std::array<std::uint8_t, kDescriptorLength> descriptor{};
  std::uint8_t flags = 0;
  std::string name;                   // at most 32 bytes, zero-padded in the image
  std::vector<RegisterWrite> writes;  // at most 255
};

// What goes into the image; an absent part is not announced in the main header.
struct ImageContent {
  std::optional<std::string> version;                      // at most 255 bytes
  std::array<std::optional<GammaSet>, kGammaSlots> gamma;  // by GammaSlot
  std::optional<std::vector<Mode>> modes;                  // at most 10
};

// Where each section was placed (byte offsets; -1 for an absent section).
struct Layout {
  int version = -1;
  std::array<int, kGammaSlots> gamma{-1, -1, -1};
  int modeHeader = -1;
  std::vector<int> modes;
};

struct BuiltImage {
  std::vector<std::uint8_t> bytes;  // kImageSize bytes; unused bytes erased (0xFF)
  Layout layout;
};

// The image, or, when the content breaks a limit of the format, no image and
// a message naming the part and the limit.
struct BuildResult {
  std::optional<BuiltImage> image;
  std::string error;
};

// Sections are placed one after the other: the main header at 0, the version
// at the offset the controller's version check reads (20), then the gamma
// sets, the mode header and the mode records.
BuildResult BuildImage(const ImageContent& content);

// A complete example: gamma 2.2 curves (set s raised by s on every value, so
// the sets differ) and modes of distinct register writes, for demonstrations
// on the simulated wall, tests and fuzz seeds.
struct ExampleShape {
  std::string version = "V1.0";
  int gammaSets = kGammaSlots;  // the first n slots
  int modes = kMaxModes;
  int writesPerMode = 16;
};
ImageContent ExampleContent(const ExampleShape& shape = {});

}  // namespace imagewriter
