// Each wait query states the waits its operation makes on the wall, from
// the operation's own procedure: the trace's waits, in literal numbers too.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/ProcedureWaits.h"
#include "tests/support/WallFixture.h"

namespace {

struct WaitsCase {
  const char* name;
  long long (*query)();
  std::function<void(LumitrimPort&)> operation;
  long long waits;
};

void PrintTo(const WaitsCase& row, std::ostream* out) { *out << row.name; }

class ProcedureWaits : public walltest::WallTest, public ::testing::WithParamInterface<WaitsCase> {};

TEST_P(ProcedureWaits, QueryIsWhatTheWallWaited) {
  LumitrimPort port;
  port.isCabinetConnectionOpen();
  wall().clearTrace();
  GetParam().operation(port);
  EXPECT_EQ(walltest::TotalWait(trace()), GetParam().waits);
  EXPECT_EQ(GetParam().query(), GetParam().waits);
}

char gSerial[] = "SN-0123456789ABC";
char gPc[] = "18DEC-S007";

INSTANTIATE_TEST_SUITE_P(
    Lumitrim, ProcedureWaits,
    ::testing::Values(
        // 25 strobe steps of 75 ms, the pulse's 2 x 70 ms.
        WaitsCase{"CabinetCorrection", lumitrim::CabinetCorrectionWaits,
                  [](LumitrimPort& p) { p.Lumitrim(3, 1, 2, 3); }, 25 * 75 + 140},
        WaitsCase{"CabinetCorrectionOnAll", lumitrim::CabinetCorrectionWaits,
                  [](LumitrimPort& p) { p.Lumitrim(1000, 1, 2, 3); }, 25 * 75 + 140},
        WaitsCase{"ModuleCorrection", lumitrim::ModuleCorrectionWaits,
                  [](LumitrimPort& p) { p.ModuleCorrection(3, 5, 1, 2, 3); }, 6 * 75},
        WaitsCase{"ApplyChangesPulse", lumitrim::ApplyChangesPulseWaits,
                  [](LumitrimPort& p) {
                    p.DisplayChangesCC(false);
                    p.DisplayChangesCC(true);
                  },
                  140},
        WaitsCase{"FlashRestore", lumitrim::FlashRestoreWaits,
                  [](LumitrimPort& p) {
                    p.ReadCabinetFlashdata();
                    p.WriteCabinetFlashData();
                  },
                  96 * (12 * 225 + 140)},
        // Page select, bracket 3, data words, strobe 3, bracket 3, apply 2; 80 ms each.
        WaitsCase{"SerialNumberWrite", lumitrim::SerialNumberWriteWaits,
                  [](LumitrimPort& p) { p.WriteCabinetSN(3, 4, gSerial); }, (12 + 8) * 80},
        WaitsCase{"SerialNumberRead", lumitrim::SerialNumberReadWaits,
                  [](LumitrimPort& p) { p.ReadCabinetSN(3, 4); }, 75 + 8 * 50},
        WaitsCase{"PcRecordWriteText", lumitrim::PcRecordWriteWaits,
                  [](LumitrimPort& p) { p.WriteCabinetPC(3, 4, gPc); }, (12 + 2) * 80},
        WaitsCase{"PcRecordWriteNumbers", lumitrim::PcRecordWriteWaits,
                  [](LumitrimPort& p) { p.WriteCabinetPC(3, 4, 19, 1, 2); }, (12 + 2) * 80},
        WaitsCase{"PcRecordRead", lumitrim::PcRecordReadWaits, [](LumitrimPort& p) { p.ReadCabinetPC(3, 4); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcedureWaitsOfAPage, OnePageIsThreeStrobeSteps) { EXPECT_EQ(lumitrim::GainPageWriteWaits(), 3 * 75); }

}  // namespace
