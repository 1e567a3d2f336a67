// Every operation of Lumitrim and Quillon, run as its procedure says, on a
// wall whose cabinets and EEPROM stay busy in the cycles the writes start:
// each wait covers its cycle, so no transfer meets a busy device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "imagewriter/ImageWriter.h"
#include "lumitrim/LumitrimPort.h"
#include "quillon/Quillon.h"
#include "tests/support/WallFixture.h"
#include "transport/BusMap.h"

namespace {

// Relative, so it falls in the folder that is current when the case runs. WriteExampleBin writes
// it and the DemoMode case reads it back.
constexpr char kBinFile[] = "modes.bin";

struct OperationCase {
  const char* name;
  std::function<bool()> run;  // the operations' results, all true when they worked
};

// A wait that ends too early makes the next transfer meet a busy device, which the wall marks on
// that access and adds to busyAccesses().
class BusyFreeOperationTest : public walltest::WallTest, public ::testing::WithParamInterface<OperationCase> {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    // Busy cycles are off on a default wall. Without this reset no access would be marked busy,
    // and every case would pass however short its waits were.
    ResetWall({.busyCycles = true});
  }
};

TEST_P(BusyFreeOperationTest, MeetsNoBusyDevice) {
  // An operation that gives up early sends few transfers and could meet no busy device for that
  // reason alone, so its own result has to be true as well.
  EXPECT_TRUE(GetParam().run());
  EXPECT_EQ(wall().busyAccesses(), 0);
  // The count only tells that something went wrong; this loop prints the first access that met a
  // busy device and stops there.
  for (const sim::Access& access : trace()) {
    ASSERT_FALSE(access.busy) << sim::Format(access);
  }
}

// Entry i is i * step, kept to its low 14 bits: with step 4, entry 100 is 400, and a product of
// 16384 would wrap to 0.
std::vector<int> Ramp(int step) {
  std::vector<int> table(sim::kGammaEntries);
  for (int i = 0; i < sim::kGammaEntries; ++i) table[static_cast<std::size_t>(i)] = (i * step) & 0x3FFF;
  return table;
}

// A valid image with a version, gamma sets and modes.
std::vector<std::uint8_t> ExampleImage() {
  // A failed build gives an empty vector instead of an error, so both callers check what they get
  // before using it.
  const imagewriter::BuildResult built = imagewriter::BuildImage(imagewriter::ExampleContent());
  return built.image ? built.image->bytes : std::vector<std::uint8_t>{};
}

// False for an empty image or a failed stream. The stream closes the file as the function returns,
// so it can be opened again straight after.
bool WriteExampleBin() {
  const std::vector<std::uint8_t> image = ExampleImage();
  std::ofstream file(kBinFile, std::ios::binary);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return !image.empty() && static_cast<bool>(file);
}

// The rows are built when the tests are registered, ahead of any SetUp. Each lambda therefore
// makes its own port or Quillon when it runs, on the wall that SetUp has just reset.
INSTANTIATE_TEST_SUITE_P(
    Operations, BusyFreeOperationTest,
    ::testing::Values(
        OperationCase{"CabinetGains", [] { return LumitrimPort().Lumitrim(3, 100, 90, 80) == 1; }},
        OperationCase{"CabinetGainsAllCabinets", [] { return LumitrimPort().Lumitrim(1000, 110, 100, 90) == 1; }},
        OperationCase{"PreviewThenGains",
                      [] {
                        LumitrimPort port;
                        return port.LumitrimPreview(2, 5, 6, 7) == 1 && port.Lumitrim(2, 5, 6, 7) == 1;
                      }},
        OperationCase{"ModuleGainsOneAfterAnother",
                      [] {
                        // Module 6 is written between the write and the read of module 5, whose
                        // gains must survive it. The read packs three decimal digits per colour,
                        // each with 100 added: 10, 20, 30 come back as 110120130.
                        LumitrimPort port;
                        return port.ModuleCorrection(2, 5, 10, 20, 30) == 1 &&
                               port.ModuleCorrection(2, 6, 40, 50, 60) == 1 &&
                               port.ReadModuleGain(2, 5, 0) == 100100100 + (10 * 1000 + 20) * 1000 + 30;
                      }},
        OperationCase{"FlashBackupThenRestore",
                      [] {
                        // The correction comes first so that there is a fresh change to back up,
                        // and && keeps the restore from running unless the backup returned 1.
                        LumitrimPort port;
                        return port.ModuleCorrection(7, 3, 1, 2, 3) == 1 && port.ReadCabinetFlashdata() == 1 &&
                               port.WriteCabinetFlashData() == 1;
                      }},
        OperationCase{"SerialNumber",
                      [] {
                        // Sixteen characters and the closing null fill the 17 bytes exactly. Only
                        // the results are checked here, not the text read back.
                        LumitrimPort port;
                        char sn[17] = "SN-0000000000042";
                        char back[17] = {};
                        return port.WriteCabinetSN(4, 0, sn) && port.ReadCabinetSN(4, 0, back);
                      }},
        OperationCase{"PcRecord",
                      [] {
                        LumitrimPort port;
                        char pc[16] = {};
                        return port.WriteCabinetPC(4, 0, 18, 12, 7) && port.ReadCabinetPC(4, 0, pc) != 0;
                      }},
        OperationCase{"DisplaySwitches",
                      [] {
                        // No results are looked at, so this case rests wholly on the busy checks
                        // that follow the run.
                        LumitrimPort port;
                        port.DisplayColorCorrection(true);
                        port.DisplayColorCorrectionModule(true);
                        port.DisplayRGBPixelCorrection(false);
                        port.DisplayCabinetID(true);
                        port.DisplayChangesCC(false);
                        port.DisplayChangesCC(true);
                        return true;
                      }},
        OperationCase{"EepromWriteThenRead",
                      [] {
                        auto quillon = std::make_unique<Quillon>();
                        const std::vector<std::uint8_t> image = ExampleImage();
                        // Also catches the empty vector of a failed build, and keeps the copy
                        // below to exactly the size of the EEPROM.
                        if (image.size() != transport::kEepromSize) return false;
                        std::copy(image.begin(), image.end(), quillon->Image);
                        return quillon->WriteEEPROM() && quillon->ReadEEPROM();
                      }},
        OperationCase{"GammaTables",
                      [] {
                        auto quillon = std::make_unique<Quillon>();
                        // Different steps keep the two tables apart: entry 100 is 400 in the first
                        // and 300 in the second.
                        std::vector<int> device = Ramp(4);
                        std::vector<int> target = Ramp(3);
                        return quillon->SendDgamLut(1, device.data()) && quillon->SendTgamLut(2, target.data());
                      }},
        OperationCase{"DemoMode",
                      [] {
                        auto quillon = std::make_unique<Quillon>();
                        // The order matters: DemoMode is given the file's name, so the file has to
                        // be written first, and && skips the demo if that failed.
                        return WriteExampleBin() && quillon->DemoMode(1, false, kBinFile);
                      }}),
    walltest::RowName);

}  // namespace
