// Loading bin files of every length and saving the image through the save
// dialog (answered by the test).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/SaveDialog.h"
#include "tests/quillon/image_support.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace quillontest;
using walltest::WallTest;

namespace fs = std::filesystem;

constexpr int kSize = fmt::kImageSize;

// A valid image that fits in its first 100 bytes, the rest erased.
const Bytes& SmallImage() {
  static const Bytes bytes = Build(VersionOnly("V1.0")).bytes;
  return bytes;
}

// length must not exceed bytes.size(), as the end iterator is not checked.
Bytes Prefix(const Bytes& bytes, size_t length) { return {bytes.begin(), bytes.begin() + static_cast<long>(length)}; }

struct BinCase {
  const char* name;
  // Functions rather than finished bytes, so that the images are built while a test runs and not
  // when the cases are registered.
  std::function<Bytes()> file;
  bool parses;
  std::function<Bytes()> image;  // what Image holds afterwards
};


class ReadBin : public WallTest, public ::testing::WithParamInterface<BinCase> {};

// The image is compared even where parsing fails: an empty file returns false and still leaves
// 131072 bytes of 0xFF in the object.
TEST_P(ReadBin, LoadsTheFirst131072BytesPaddedWithErasedBytes) {
  WriteFile("image.bin", GetParam().file());
  auto q = NewQuillon();
  EXPECT_EQ(q->ReadBinFile(false, "image.bin"), GetParam().parses);
  EXPECT_EQ(ImageOf(*q), GetParam().image());
}

Bytes Long() {
  Bytes bytes = imagewriter::BuildImage(imagewriter::ExampleContent()).image->bytes;
  // Adds 68928 bytes behind the 131072 of the image, none of which may reach the object.
  bytes.resize(200000, 0x5A);
  return bytes;
}

// HundredBytes drops only erased bytes, so the padding brings back the whole of SmallImage. Zeros
// parse, whereas the empty file becomes a fully erased image and does not.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ReadBin,
    ::testing::Values(BinCase{"Empty", [] { return Bytes{}; }, false, [] { return Bytes(kSize, 0xFF); }},
                      BinCase{"HundredBytes", [] { return Prefix(SmallImage(), 100); }, true,
                              [] { return SmallImage(); }},
                      BinCase{"HundredBytesOfZeros", [] { return Bytes(100, 0); }, true,
                              [] {
                                Bytes bytes(kSize, 0xFF);
                                std::fill_n(bytes.begin(), 100, 0);
                                return bytes;
                              }},
                      BinCase{"Longer", Long, true, [] { return Prefix(Long(), kSize); }},
                      BinCase{"Zeros", [] { return Bytes(kSize, 0); }, true, [] { return Bytes(kSize, 0); }}),
    walltest::RowName);

using BinFileTest = WallTest;

TEST_F(BinFileTest, AFileThatCannotBeOpenedLeavesTheObjectAsItWas) {
  WriteFile("image.bin", SmallImage());
  auto q = NewQuillon();
  ASSERT_TRUE(q->ReadBinFile(false, "image.bin"));
  // The snapshot comes after a successful load, so a failed call that cleared the object before
  // opening the file would show in the memcmp.
  auto before = NewQuillon();
  *before = *q;
  EXPECT_FALSE(q->ReadBinFile(false, "missing/image.bin"));
  EXPECT_FALSE(q->ReadBinFile(false, nullptr));
  // A folder is a case of its own: some platforms open it like a file and only fail at the first
  // read.
  fs::create_directory("folder.bin");
  EXPECT_FALSE(q->ReadBinFile(false, "folder.bin"));
  EXPECT_EQ(0, std::memcmp(q.get(), before.get(), sizeof(Quillon)));
}

TEST_F(BinFileTest, ThePanelVariantFlagChangesNothing) {
  WriteFile("image.bin", Long());
  auto withFlag = NewQuillon();
  auto withoutFlag = NewQuillon();
  EXPECT_TRUE(withFlag->ReadBinFile(true, "image.bin"));
  EXPECT_TRUE(withoutFlag->ReadBinFile(false, "image.bin"));
  EXPECT_EQ(0, std::memcmp(withFlag.get(), withoutFlag.get(), sizeof(Quillon)));
}

// Answers the save dialog with a fixed path and keeps the options it was shown.
class SaveDialogAnswer {
 public:
  explicit SaveDialogAnswer(std::optional<std::string> answer) : answer_(std::move(answer)) {
    // The handler keeps this as its context, so the object must stay at its address until the
    // destructor unregisters it.
    platform::SetSaveDialogHandler(&Answer, this);
  }
  // Clears the handler instead of restoring an earlier one, so two of these must not overlap in
  // one test.
  ~SaveDialogAnswer() { platform::SetSaveDialogHandler(nullptr, nullptr); }
  int shown = 0;
  // Its strings are pointers copied as they are, so a test can read them only while the caller's
  // text still exists.
  platform::SaveDialogOptions options{};

 private:
  static std::optional<std::string> Answer(const platform::SaveDialogOptions& options, void* context) {
    auto* self = static_cast<SaveDialogAnswer*>(context);
    ++self->shown;
    self->options = options;
    return self->answer_;
  }
  std::optional<std::string> answer_;
};

TEST_F(BinFileTest, WriteBinFileSavesTheImageWhereTheUserChoseAndReadBinFileRestoresIt) {
  const Bytes image = Long();
  auto q = NewQuillon();
  Load(*q, Prefix(image, kSize));
  // The old file is 68928 bytes longer than an image, so a save without truncation would leave a
  // tail of 0x33.
  WriteFile("chosen.bin", Bytes(200000, 0x33));  // replaced, not appended to
  SaveDialogAnswer dialog("chosen.bin");
  q->WriteBinFile();

  EXPECT_EQ(dialog.shown, 1);
  EXPECT_STREQ(dialog.options.defaultExtension, "bin");
  EXPECT_STREQ(dialog.options.initialName, "*.bin");
  EXPECT_EQ(dialog.options.filter, nullptr);
  EXPECT_EQ(dialog.options.owner, nullptr);
  EXPECT_TRUE(dialog.options.hideReadOnly);
  EXPECT_TRUE(dialog.options.overwritePrompt);
  EXPECT_EQ(ReadFile("chosen.bin"), ImageOf(*q));

  auto restored = NewQuillon();
  EXPECT_TRUE(restored->ReadBinFile(false, "chosen.bin"));
  EXPECT_EQ(ImageOf(*restored), ImageOf(*q));
}

// An image of 0xFF fails to parse, yet the save goes through: WriteBinFile needs no parsed image.
TEST_F(BinFileTest, WriteBinFileSavesAnImageThatDoesNotParse) {
  auto q = NewQuillon();
  Load(*q, Bytes(kSize, 0xFF));
  SaveDialogAnswer dialog("erased.bin");
  q->WriteBinFile();
  EXPECT_EQ(ReadFile("erased.bin"), Bytes(kSize, 0xFF));
}

TEST_F(BinFileTest, WriteBinFileWritesNothingWhenCancelledOrTheFileCannotBeOpened) {
  auto q = NewQuillon();
  {
    SaveDialogAnswer cancelled(std::nullopt);
    q->WriteBinFile();
    EXPECT_EQ(cancelled.shown, 1);
  }
  {
    SaveDialogAnswer unopenable("missing/chosen.bin");
    q->WriteBinFile();
  }
  // Also shows that the absent folder is not created; the test puts no file of its own here.
  EXPECT_TRUE(fs::is_empty("."));
}

}  // namespace
