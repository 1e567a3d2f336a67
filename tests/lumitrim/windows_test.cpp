// The flash backup file in its Windows form: a backslash path below the
// current folder, written in text mode so that every line ends in CR LF, and
// read back as written.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "tests/support/WallFixture.h"

namespace {

constexpr int kCabinets = 96;
constexpr int kModules = 24;
constexpr int kGainPages = 12;
// Each of the 96 cabinets takes a heading and 24 module lines: 96 * 25 = 2400.
constexpr size_t kLines = 2400;

class WindowsBackupFile : public walltest::WallTest {
 protected:
  // Gains stay within 0 to 127 and vary with cabinet and module, so that a line restored to the
  // wrong place shows. Cabinet 0, module 0 gets 0, 1 and 2, the first gain line the test expects
  // in the file.
  void SetGains() {
    for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
      for (int module = 0; module < kModules; ++module) {
        wall().cabinet(cabinet).setModuleGains(
            module, {(cabinet + module) % 128, (2 * cabinet + module + 1) % 128, (cabinet + 3 * module + 2) % 128});
      }
    }
  }

  std::vector<std::array<std::uint16_t, 3>> EvenPages() {
    std::vector<std::array<std::uint16_t, 3>> words;
    for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
      // With k from 0 to 11 this reads pages 0, 2 and so on up to 22.
      for (int k = 0; k < kGainPages; ++k) words.push_back(wall().cabinet(cabinet).gainWords(2 * k));
    }
    return words;
  }

  std::string FileBytes() {
    // Binary mode keeps the CR bytes, which a text-mode read on Windows would drop.
    std::ifstream in(scratch_ / "FlashDataFiles" / "FlashDataFiles.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  LumitrimPort port_;
};

TEST_F(WindowsBackupFile, EveryLineEndsInCrLfAndTheFileRestoresAsWritten) {
  SetGains();
  const auto stored = EvenPages();

  ASSERT_EQ(port_.ReadCabinetFlashdata(), 1);

  const std::string bytes = FileBytes();
  const std::string start = "Cabinet ID : 0\r\n0 :     0,    1,    2\r\n";
  EXPECT_EQ(bytes.substr(0, start.size()), start);
  size_t lines = 0;
  for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    ++lines;
    ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "line " << lines << " ends in a bare LF";
  }
  EXPECT_EQ(lines, kLines);
  EXPECT_EQ(bytes.back(), '\n');

  // Starts from a fresh wall, so that the gains compared below come from the file.
  ResetWall({});
  EXPECT_EQ(port_.WriteCabinetFlashData(), 1);
  EXPECT_EQ(EvenPages(), stored);
}

}  // namespace
