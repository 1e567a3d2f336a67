// Each query states what its operation asks of the wall, from the
// operation's own procedure: the trace's waits, in literal numbers too, and
// the bridge calls and bus time the wall's clock counted for it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "formats/BusTime.h"
#include "lumitrim/CabinetRegisters.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/ProcedureWaits.h"
#include "tests/support/WallFixture.h"

namespace {

// One row per operation: the test runs the operation on a fresh port and holds three sources to
// the same waits: the wall's trace, the stated query and the stated figures.
struct WaitsCase {
  // Printed on failure and used as the test's name suffix, so it must be unique in the suite and
  // made of characters GoogleTest accepts in a name.
  const char* name;
  long long (*query)();  // none for an operation without waits
  std::function<void(LumitrimPort&)> operation;
  long long waits;
  // Called for every row, so unlike query it may not be null; an operation without waits still has
  // transfers and bytes to state.
  lumitrim::HardwareFigures (*figures)();
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const WaitsCase& row, std::ostream* out) { *out << row.name; }

class ProcedureWaits : public walltest::WallTest, public ::testing::WithParamInterface<WaitsCase> {};

TEST_P(ProcedureWaits, QueryIsWhatTheWallWaited) {
  LumitrimPort port;
  // Opened before both clears, so that whatever opening puts on the bus or waits for is not
  // charged to the operation.
  port.isCabinetConnectionOpen();
  wall().clearTrace();
  wall().clearBusFigures();
  GetParam().operation(port);
  EXPECT_EQ(walltest::TotalWait(trace()), GetParam().waits);
  // Rows with a null query are still held to 0 ms by the trace above and the figures below.
  if (GetParam().query != nullptr) EXPECT_EQ(GetParam().query(), GetParam().waits);
  const lumitrim::HardwareFigures figures = GetParam().figures();
  EXPECT_EQ(figures.waitMs, GetParam().waits);
  EXPECT_EQ(figures.transfers, walltest::BusTransfers(trace()));
  // BusMs gives milliseconds as a double; times 1e6 and rounded, it compares exactly with the
  // wall's whole nanoseconds. The empty timing means the defaults, so the wall has to be counting
  // with those too.
  EXPECT_EQ(std::llround(formats::BusMs(figures.transfers, figures.busBytes, {}) * 1e6), wall().busFigures().busNs);
}

char gSerial[] = "SN-0123456789ABC";
char gPc[] = "18DEC-S007";

INSTANTIATE_TEST_SUITE_P(
    Lumitrim, ProcedureWaits,
    ::testing::Values(
        // 25 strobe steps of 75 ms, the pulse's 2 x 70 ms.
        WaitsCase{"CabinetCorrection", lumitrim::CabinetCorrectionWaits,
                  [](LumitrimPort& p) { p.Lumitrim(3, 1, 2, 3); }, 25 * 75 + 140, lumitrim::CabinetCorrectionFigures},
        WaitsCase{"CabinetCorrectionOnAll", lumitrim::CabinetCorrectionWaits,
                  [](LumitrimPort& p) { p.Lumitrim(1000, 1, 2, 3); }, 25 * 75 + 140,
                  lumitrim::CabinetCorrectionFigures},
        WaitsCase{"ModuleCorrection", lumitrim::ModuleCorrectionWaits,
                  [](LumitrimPort& p) { p.ModuleCorrection(3, 5, 1, 2, 3); }, 6 * 75,
                  lumitrim::ModuleCorrectionFigures},
        WaitsCase{"ApplyChangesPulse", lumitrim::ApplyChangesPulseWaits,
                  [](LumitrimPort& p) {
                    // The two calls together make one pulse, 2 x 70 = 140 ms; either one alone
                    // would fall short of the row's total.
                    p.DisplayChangesCC(false);
                    p.DisplayChangesCC(true);
                  },
                  140, lumitrim::ApplyChangesPulseFigures},
        WaitsCase{"FlashRestore", lumitrim::FlashRestoreWaits,
                  [](LumitrimPort& p) {
                    // The backup runs inside the measured operation, so its transfers count and
                    // the figures add both parts. The expected waits, 96 * (12 * 225 + 140) =
                    // 272640 ms, equal the restore's query alone, so the backup must add none.
                    p.ReadCabinetFlashdata();
                    p.WriteCabinetFlashData();
                  },
                  96 * (12 * 225 + 140), [] { return lumitrim::FlashBackupFigures() + lumitrim::FlashRestoreFigures(); }},
        // Page select, bracket 3, data words, strobe 3, bracket 3, apply 2; 80 ms each.
        WaitsCase{"SerialNumberWrite", lumitrim::SerialNumberWriteWaits,
                  [](LumitrimPort& p) { p.WriteCabinetSN(3, 4, gSerial); }, (12 + 8) * 80,
                  lumitrim::SerialNumberWriteFigures},
        WaitsCase{"SerialNumberRead", lumitrim::SerialNumberReadWaits,
                  [](LumitrimPort& p) { p.ReadCabinetSN(3, 4); }, 75 + 8 * 50, lumitrim::SerialNumberReadFigures},
        WaitsCase{"PcRecordWriteText", lumitrim::PcRecordWriteWaits,
                  [](LumitrimPort& p) { p.WriteCabinetPC(3, 4, gPc); }, (12 + 2) * 80, lumitrim::PcRecordWriteFigures},
        WaitsCase{"PcRecordWriteNumbers", lumitrim::PcRecordWriteWaits,
                  [](LumitrimPort& p) { p.WriteCabinetPC(3, 4, 19, 1, 2); }, (12 + 2) * 80,
                  lumitrim::PcRecordWriteFigures},
        WaitsCase{"PcRecordRead", lumitrim::PcRecordReadWaits, [](LumitrimPort& p) { p.ReadCabinetPC(3, 4); }, 0,
                  lumitrim::PcRecordReadFigures},
        WaitsCase{"CabinetPreview", nullptr, [](LumitrimPort& p) { p.LumitrimPreview(3, 1, 2, 3); }, 0,
                  lumitrim::CabinetPreviewFigures},
        WaitsCase{"ModuleGainRead", nullptr, [](LumitrimPort& p) { p.ReadModuleGain(3, 5, 0); }, 0,
                  lumitrim::ModuleGainReadFigures},
        WaitsCase{"RegisterRead", nullptr,
                  [](LumitrimPort& p) { lumitrim::ReadCabinetRegister(p, 3, p.EnableStatus); }, 0,
                  lumitrim::RegisterReadFigures},
        WaitsCase{"RegisterWrite", nullptr, [](LumitrimPort& p) { p.SendCabinetData(388, 1); }, 0,
                  lumitrim::RegisterWriteFigures}),
    [](const auto& info) { return std::string(info.param.name); });

// These 225 ms are the same page cost that the FlashRestore row multiplies by 12.
TEST(ProcedureWaitsOfAPage, OnePageIsThreeStrobeSteps) { EXPECT_EQ(lumitrim::GainPageWriteWaits(), 3 * 75); }

// The bus time of known transfers: 1 ms per transfer at the defaults, and
// 9 bit times per byte: a word write carries 5 bytes, a word read 6.
struct BusTimeCase {
  const char* name;
  long long transfers;
  long long bytes;
  // Left as {} it keeps the default timing; a row that sets its own shows that both the fixed cost
  // and the clock rate enter the sum.
  formats::BridgeTiming timing;
  double ms;
};

void PrintTo(const BusTimeCase& row, std::ostream* out) { *out << row.name; }

class BusTimeOf : public ::testing::TestWithParam<BusTimeCase> {};

// Fixed cost per transfer plus 9 bits per byte over the clock in kHz, which gives ms.
// FastModeHalfMs: 74 * 0.5 = 37, 380 * 9 / 400 = 8.55, together 45.55.
TEST_P(BusTimeOf, TransfersAndBytes) {
  EXPECT_DOUBLE_EQ(formats::BusMs(GetParam().transfers, GetParam().bytes, GetParam().timing), GetParam().ms);
}

// At the defaults a byte takes 9 / 100 = 0.09 ms. The block rows therefore also pin the byte
// counts: 132 for reading 128 bytes and 259 for writing them, 12.88 and 24.31 ms.
INSTANTIATE_TEST_SUITE_P(
    Formats, BusTimeOf,
    ::testing::Values(BusTimeCase{"WordWrite", 1, formats::bus::kWordWriteBytes, {}, 1.45},
                      BusTimeCase{"WordRead", 1, formats::bus::kWordReadBytes, {}, 1.54},
                      BusTimeCase{"EepromReadBlock", 1, formats::bus::BlockReadBytes(128), {}, 1 + 132 * 0.09},
                      BusTimeCase{"EepromWriteBlock", 1, formats::bus::BlockWriteBytes(128), {}, 1 + 259 * 0.09},
                      BusTimeCase{"FastModeHalfMs", 74, 380, {.transferMs = 0.5, .busKhz = 400}, 45.55},
                      BusTimeCase{"NoFixedCost", 10, 50, {.transferMs = 0, .busKhz = 100}, 4.5},
                      BusTimeCase{"Nothing", 0, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
