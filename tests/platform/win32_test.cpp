// The Windows forms of the platform services: waits on both of Windows' wait
// methods, backslash paths, the ANSI code page conversion, the system's
// reasons and text-mode replacement files.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Files.h"
#include "platform/win32/WaitMethods.h"

namespace {

using platform::win32::SleepMethod;

// Runs the Windows services against the real system: timed waits, file calls on relative backslash
// paths, error texts and the narrowing of wide paths. The file tests make a scratch folder the
// process's current folder, so relative names land there until TearDown moves back. Waits and code
// page conversions are tables of rows, and a row that needs another ANSI code page than the
// machine's is skipped.
struct WaitCase {
  const char* name;
  SleepMethod method;
  int milliseconds;
};

class WindowsWait : public ::testing::TestWithParam<WaitCase> {};

// A wait that ends early would cut the pause the hardware needs.
TEST_P(WindowsWait, NeverEndsEarly) {
  const WaitCase& c = GetParam();
  // The steady clock is not moved by changes to the system time, which could otherwise fake a
  // short or long wait.
  const auto start = std::chrono::steady_clock::now();
  platform::win32::SleepWith(c.method, c.milliseconds);
  // Fractional milliseconds keep a small shortfall visible: 9.6 ms fails a 10 ms row. There is no
  // upper limit, because the scheduler may resume the thread late.
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed.count(), c.milliseconds);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, WindowsWait,
    ::testing::Values(WaitCase{"Timer1ms", SleepMethod::HighResolutionTimer, 1},
                      WaitCase{"Timer10ms", SleepMethod::HighResolutionTimer, 10},
                      WaitCase{"Timer37ms", SleepMethod::HighResolutionTimer, 37},
                      WaitCase{"Period1ms", SleepMethod::TimerPeriod, 1},
                      WaitCase{"Period10ms", SleepMethod::TimerPeriod, 10},
                      WaitCase{"Period37ms", SleepMethod::TimerPeriod, 37}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// Relative Windows paths as the libraries write them, from a scratch folder.
class WindowsPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    scratch_ = std::filesystem::temp_directory_path() /
               ("wall-win32-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The folder name carries no process id, so a run that was cut short may have left files under
    // the same name.
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_);
    std::filesystem::current_path(scratch_);
  }
  void TearDown() override {
    // Windows does not remove a folder that is a process's current one, so the test steps out
    // before deleting it.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(scratch_);
  }
  std::filesystem::path previous_;
  std::filesystem::path scratch_;
};

TEST_F(WindowsPaths, BackslashPathsNameFoldersAndFilesBelowTheCurrentFolder) {
  EXPECT_EQ(platform::NativePath(".\\EEPROM\\V1.0.bin"), ".\\EEPROM\\V1.0.bin");
  // Forward slashes become backslashes and the leading dot stays; the path is not made absolute.
  EXPECT_EQ(platform::NativePath("./EEPROM/V1.0.bin"), ".\\EEPROM\\V1.0.bin");

  ASSERT_TRUE(platform::CreateFolder(".\\EEPROM"));
  EXPECT_TRUE(std::filesystem::is_directory(scratch_ / "EEPROM"));
  EXPECT_TRUE(platform::FolderExists(".\\EEPROM"));
  // The folder exists by now but the file does not, so a present parent must not count as the
  // file.
  EXPECT_FALSE(platform::FileExists(".\\EEPROM\\V1.0.bin"));

  std::FILE* file = std::fopen(".\\EEPROM\\V1.0.bin", "wb");
  ASSERT_NE(file, nullptr);
  // A file still open here would keep TearDown from removing the scratch folder.
  std::fclose(file);
  EXPECT_TRUE(platform::FileExists(".\\EEPROM\\V1.0.bin"));
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch_ / "EEPROM" / "V1.0.bin"));
  // Each query checks the kind of entry, not just that the name exists.
  EXPECT_FALSE(platform::FolderExists(".\\EEPROM\\V1.0.bin"));
  EXPECT_FALSE(platform::CreateFolder(".\\EEPROM\\V1.0.bin")) << "a file stands there";
}

// The backup is a text file with Windows line ends; a dump is bytes as they are.
TEST_F(WindowsPaths, ReplacementsKeepTheModeTheyWereOpenedIn) {
  ASSERT_TRUE(platform::CreateFolder(".\\FlashDataFiles"));
  platform::Replacement text;
  // Mode "w" is text mode, in which the C runtime writes each line feed as carriage return and
  // line feed.
  std::FILE* file = text.Open(".\\FlashDataFiles\\FlashDataFiles.txt", "w");
  ASSERT_NE(file, nullptr) << text.error();
  std::fputs("Cabinet ID : 0\n", file);
  ASSERT_TRUE(text.Commit()) << text.error();
  // This takes the other route: the three bytes of "a\nb" must arrive as three, with no carriage
  // return added.
  ASSERT_TRUE(platform::ReplaceWholeFile(".\\image.bin", "a\nb"));

  const auto bytesOf = [](const char* path) {
    // Reading in text mode would turn the line ends back into single line feeds and hide the
    // difference being tested.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  EXPECT_EQ(bytesOf(".\\FlashDataFiles\\FlashDataFiles.txt"), "Cabinet ID : 0\r\n");
  EXPECT_EQ(bytesOf(".\\image.bin"), "a\nb");
}

TEST(LastErrorText, IsTheSystemsMessageOnOneLine) {
  // The last error belongs to the thread and later system calls may overwrite it, so it is set
  // directly before the call that reads it.
  SetLastError(ERROR_FILE_NOT_FOUND);
  const std::string text = platform::LastErrorText();
  EXPECT_FALSE(text.empty());
  // Windows' own message texts usually end in a line break. The wording is not compared, as it
  // depends on the system's language.
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("system error"), std::string::npos) << text;

  std::string reason;
  EXPECT_FALSE(platform::ReplaceWholeFile(".\\missing\\image.bin", "a", &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
}

struct NarrowCase {
  const char* name;
  UINT codePage;  // 0: any
  const wchar_t* wide;
  const char* narrow;
};

class AnsiCodePage : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(AnsiCodePage, NarrowsAPathOrRefusesItWhole) {
  const NarrowCase& c = GetParam();
  // The expected bytes hold for one page only. Under UTF-8 (65001), for instance, U+0108 has a
  // narrow form and would not be refused.
  if (c.codePage != 0 && GetACP() != c.codePage) GTEST_SKIP() << "ANSI code page is " << GetACP();
  EXPECT_EQ(platform::NarrowPath(c.wide), c.narrow);
}

// An empty result stands for refusal: one letter that does not fit rejects the whole path. In code
// page 1252, U+00FC is the single byte FC; the escape \xfc ends before the n because n is no hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Paths, AnsiCodePage,
    ::testing::Values(
        NarrowCase{"Ascii", 0, L".\\FlashDataFiles\\FlashDataFiles.txt", ".\\FlashDataFiles\\FlashDataFiles.txt"},
        NarrowCase{"WesternLetter", 1252, L".\\Kalibrierung\\Gr\u00fcn.txt", ".\\Kalibrierung\\Gr\xfcn.txt"},
        // Not in code page 1252; a best fit would silently name "C.txt".
        NarrowCase{"LetterOutsideThePage", 1252, L".\\\u0108.txt", ""},
        NarrowCase{"IdeographOutsideThePage", 1252, L".\\\u4e2d.txt", ""}),
    [](const ::testing::TestParamInfo<NarrowCase>& info) { return std::string(info.param.name); });

}  // namespace
