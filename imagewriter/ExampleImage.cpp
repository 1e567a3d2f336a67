/*
 * Derives image content from a shape by arithmetic alone, so equal shapes give equal content. Only
 * the gamma set count is capped here; too many modes or writes pass through and are refused by
 * BuildImage.
 */
#include <algorithm>
#include <cmath>

#include "imagewriter/ImageWriter.h"

namespace imagewriter {
namespace {

constexpr double kGammaExponent = 2.2;

GammaTable Curve(std::uint32_t lift) {
  GammaTable table{};
  for (int i = 0; i < kGammaEntries; ++i) {
    const double level = std::pow(i / double(kGammaEntries - 1), kGammaExponent);
    // The lift is added after rounding and then capped: with lift 2 the first entry is 2, while
    // the last stays at kMaxGammaValue.
    const auto value = static_cast<std::uint32_t>(std::lround(level * kMaxGammaValue)) + lift;
    table[static_cast<size_t>(i)] = std::min(value, kMaxGammaValue);
  }
  return table;
}

Mode ExampleMode(int index, int writes) {
  Mode mode;
  for (int i = 0; i < kDescriptorLength; ++i)
    mode.descriptor[static_cast<size_t>(i)] = static_cast<std::uint8_t>(index * 16 + i);
  mode.flags = index % 2 == 0 ? mode_flag::UseDGAM0 : (mode_flag::UseDGAM1 | mode_flag::UseTGAM1);
  mode.name = "Demo mode " + std::to_string(index);
  for (int i = 0; i < writes; ++i) {
    // Mode 2's write 3 is register 0x103 with value 0x2003.
    mode.writes.push_back({static_cast<std::uint16_t>(0x100 + i), static_cast<std::uint16_t>(index * 0x1000 + i)});
  }
  return mode;
}

}  // namespace

ImageContent ExampleContent(const ExampleShape& shape) {
  ImageContent content;
  content.version = shape.version;
  for (int slot = 0; slot < std::min(shape.gammaSets, kGammaSlots); ++slot) {
    const auto lift = static_cast<std::uint32_t>(slot);
    content.gamma[static_cast<size_t>(slot)] = GammaSet{Curve(lift), Curve(lift + 1), Curve(lift + 2)};
  }
  // Zero modes leaves the list absent, so the image gets no mode header at all.
  if (shape.modes > 0) {
    content.modes.emplace();
    for (int i = 0; i < shape.modes; ++i) content.modes->push_back(ExampleMode(i, shape.writesPerMode));
  }
  return content;
}

}  // namespace imagewriter
