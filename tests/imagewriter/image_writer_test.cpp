// The image writer: where it puts each section, what it refuses, and that the
// largest content it accepts is an image the parser takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "imagewriter/ImageWriter.h"
#include "quillon/ImageFormat.h"
#include "quillon/Quillon.h"
#include "tests/support/TableRows.h"

namespace {

namespace fmt = quillon::image;
using imagewriter::BuildImage;
using imagewriter::ExampleContent;
using imagewriter::ImageContent;

// Reads field.size bytes starting at field.offset as one little-endian number. The range is not
// checked here, so pass only bytes long enough to hold the whole main header.
std::uint32_t HeaderField(const std::vector<std::uint8_t>& bytes, fmt::Field field) {
  return fmt::LoadLittle(&bytes[static_cast<size_t>(field.offset)], field.size);
}

TEST(ImageWriter, PlacesTheSectionsOneAfterTheOtherFromTheVersionAtOffset20) {
  const auto built = BuildImage(ExampleContent());
  ASSERT_TRUE(built.image) << built.error;
  const auto& layout = built.image->layout;
  const auto& bytes = built.image->bytes;
  ASSERT_EQ(bytes.size(), 131072u);

  // Each expected offset is the previous one plus the size of the section before it, which fixes
  // both the order (version, three gamma sets, mode header, modes) and the absence of gaps. The
  // sizes 4, 10 and 16 have to match the version length, mode count and writes per mode that
  // ExampleContent() gives by default.
  EXPECT_EQ(layout.version, 20);
  EXPECT_EQ(layout.gamma[0], 20 + fmt::version::Size(4));
  EXPECT_EQ(layout.gamma[1], layout.gamma[0] + fmt::gamma::Size);
  EXPECT_EQ(layout.gamma[2], layout.gamma[1] + fmt::gamma::Size);
  EXPECT_EQ(layout.modeHeader, layout.gamma[2] + fmt::gamma::Size);
  ASSERT_EQ(layout.modes.size(), 10u);
  EXPECT_EQ(layout.modes[0], layout.modeHeader + fmt::mode_header::Size(10));
  for (size_t i = 1; i < 10; ++i) EXPECT_EQ(layout.modes[i], layout.modes[i - 1] + fmt::mode::Size(16)) << i;

  // All five sections are present here (version, three gamma sets, modes), so the five low bits
  // are set.
  EXPECT_EQ(HeaderField(bytes, fmt::header::Flags), 0x1Fu);
  EXPECT_EQ(HeaderField(bytes, fmt::header::DGAM1Offset), static_cast<std::uint32_t>(layout.gamma[1]));
  EXPECT_EQ(bytes[19], 0xFF) << "the byte after the main header is left erased";
  // One past the last mode. From here to the end of the 131072 bytes the image must stay erased.
  const auto end = static_cast<size_t>(layout.modes.back() + fmt::mode::Size(16));
  EXPECT_TRUE(
      std::all_of(bytes.begin() + static_cast<long>(end), bytes.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(ImageWriter, AnAbsentSectionHasOffsetZeroAndItsFlagClear) {
  ImageContent content;
  // The mode list is present but empty. That is enough to set HasModes and produce a mode header,
  // which moves up to offset 20 because no version or gamma section comes before it.
  content.modes.emplace();
  const auto built = BuildImage(content);
  ASSERT_TRUE(built.image) << built.error;
  const auto& bytes = built.image->bytes;
  EXPECT_EQ(HeaderField(bytes, fmt::header::Flags), static_cast<std::uint32_t>(fmt::header::HasModes));
  EXPECT_EQ(HeaderField(bytes, fmt::header::VersionOffset), 0u);
  EXPECT_EQ(HeaderField(bytes, fmt::header::TGAM1Offset), 0u);
  // The layout marks an absent section with -1, while the header in the image marks it with 0.
  EXPECT_EQ(built.image->layout.version, -1);
  EXPECT_EQ(built.image->layout.modeHeader, 20);
}

TEST(ImageWriter, TheLargestContentBuildsAnImageThatParses) {
  // Lengths, counts and the blue gamma values are at their maximum together, so this also shows
  // that the sections still fit in one image at full size.
  ImageContent content =
      ExampleContent({.version = std::string(255, 'V'), .gammaSets = 3, .modes = 10, .writesPerMode = 255});
  for (auto& mode : *content.modes) mode.name = std::string(32, 'N');
  for (auto& set : content.gamma) set->blue.fill(imagewriter::kMaxGammaValue);
  const auto built = BuildImage(content);
  ASSERT_TRUE(built.image) << built.error;

  auto q = std::make_unique<Quillon>();
  std::copy(built.image->bytes.begin(), built.image->bytes.end(), q->Image);
  ASSERT_TRUE(q->PasingEEPROM());
  EXPECT_EQ(q->VersionSection.Length, 255);
  EXPECT_EQ(q->Modes[9].PairCount, 255);
  // The length is passed explicitly, so the comparison does not rely on a terminating zero after a
  // name that fills all 32 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q->Modes[9].Name), 32), std::string(32, 'N'));
  EXPECT_EQ(q->GammaTables[2][2][4095], static_cast<int>(imagewriter::kMaxGammaValue));
}

struct LimitCase {
  const char* name;
  std::function<void(ImageContent&)> change;
  const char* error;
};

class ImageWriterLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ImageWriterLimits, RefusesContentTheFormatCannotHold) {
  // The starting content is within the limits, so the refusal can only come from the row's single
  // change.
  ImageContent content = ExampleContent({.version = "V1.0", .gammaSets = 3, .modes = 10, .writesPerMode = 4});
  GetParam().change(content);
  const auto built = BuildImage(content);
  EXPECT_FALSE(built.image);
  EXPECT_NE(built.error.find(GetParam().error), std::string::npos) << built.error;
}

// Each row goes just past a limit: 256 bytes against 255, 1u << 18 (262144) as the first value
// needing 19 bits, 11 modes against 10. Set and mode numbers in the messages count from 0.
INSTANTIATE_TEST_SUITE_P(
    Limits, ImageWriterLimits,
    ::testing::Values(
        LimitCase{"VersionOf256Bytes", [](ImageContent& c) { c.version = std::string(256, 'v'); }, "version text"},
        LimitCase{"GammaValueOf19Bits", [](ImageContent& c) { c.gamma[1]->green[7] = 1u << 18; }, "gamma set 1"},
        LimitCase{"ElevenModes", [](ImageContent& c) { c.modes->push_back(c.modes->front()); }, "11 modes"},
        LimitCase{"NameOf33Bytes", [](ImageContent& c) { (*c.modes)[4].name = std::string(33, 'n'); }, "mode 4: name"},
        LimitCase{"256Writes", [](ImageContent& c) { (*c.modes)[2].writes.resize(256); },
                  "mode 2: 256 register writes"}),
    walltest::RowName);

}  // namespace
