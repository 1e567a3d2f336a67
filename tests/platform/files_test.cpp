/*
 * Checks the conversion of paths and the creation of folders. The path tests compare strings only,
 * while the folder tests work on the real file system. Their fixture makes an empty temporary
 * folder before each test, named after the random seed and the test, and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Files.h"

namespace {

TEST(NativePath, TurnsTheWindowsFormIntoTheLocalOne) {
  const std::string sep(1, platform::kPathSeparator);
  EXPECT_EQ(platform::NativePath(".\\EEPROM\\V1.0.bin"), "." + sep + "EEPROM" + sep + "V1.0.bin");
  EXPECT_EQ(platform::NativePath("EEPROM.ini"), "EEPROM.ini");
}

TEST(NarrowPath, ConvertsAPlainPathUnchanged) {
  EXPECT_EQ(platform::NarrowPath(L".\\FlashDataFiles\\FlashDataFiles.txt"),
            ".\\FlashDataFiles\\FlashDataFiles.txt");
  EXPECT_EQ(platform::NarrowPath(L""), "");
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("wall-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name; a leftover EEPROM folder
    // would fail the first check of the test that creates it.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

TEST_F(FolderTest, CreateFolderIsTrueWhenTheFolderExistsAfterwards) {
  const std::string folder = (root_ / "EEPROM").string();
  EXPECT_FALSE(platform::FolderExists(folder));
  EXPECT_TRUE(platform::CreateFolder(folder));
  EXPECT_TRUE(platform::FolderExists(folder));
  EXPECT_TRUE(platform::CreateFolder(folder)) << "an existing folder is fine";
  EXPECT_FALSE(platform::FileExists(folder)) << "a folder is not a file";
}

TEST_F(FolderTest, CreateFolderFailsWhereAFileStandsOrTheParentIsMissing) {
  const std::string file = (root_ / "taken").string();
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(platform::FileExists(file));
  EXPECT_FALSE(platform::CreateFolder(file));
  // CreateFolder makes a single level, so a missing parent is a failure and is not created on the
  // way.
  EXPECT_FALSE(platform::CreateFolder((root_ / "missing" / "child").string()));
}

}  // namespace
