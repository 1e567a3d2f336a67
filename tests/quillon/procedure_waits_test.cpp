// Each query states what its operation asks of the wall, from the
// operation's own procedure, with every check passing on its first attempt:
// the trace's waits, in literal numbers too, and the bridge calls and bus
// time the wall's clock counted for it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "formats/BusTime.h"
#include "quillon/ProcedureWaits.h"
#include "quillon/Quillon.h"
#include "quillon/VersionRecord.h"
#include "tests/quillon/image_support.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace quillontest;

struct WaitsCase {
  const char* name;
  std::function<long long()> query;
  std::function<void(Quillon&)> operation;
  long long waits;
  std::function<quillon::HardwareFigures(Quillon&)> figures;
};

void PrintTo(const WaitsCase& row, std::ostream* out) { *out << row.name; }

class ProcedureWaits : public walltest::WallTest, public ::testing::WithParamInterface<WaitsCase> {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    const Bytes image = Build(VersionOnly("V1.20")).bytes;
    wall().eeprom() = image;
    quillon_ = NewQuillon();
    Load(*quillon_, image);
    quillon_->OpenCabinetConnection();
    wall().clearTrace();
    wall().clearBusFigures();
  }

  std::unique_ptr<Quillon> quillon_;
};

TEST_P(ProcedureWaits, QueryIsWhatTheWallWaited) {
  GetParam().operation(*quillon_);
  EXPECT_EQ(walltest::TotalWait(trace()), GetParam().waits);
  EXPECT_EQ(GetParam().query(), GetParam().waits);
  const quillon::HardwareFigures figures = GetParam().figures(*quillon_);
  EXPECT_EQ(figures.waitMs, GetParam().waits);
  EXPECT_EQ(figures.transfers, walltest::BusTransfers(trace()));
  EXPECT_EQ(std::llround(formats::BusMs(figures.transfers, figures.busBytes, {}) * 1e6), wall().busFigures().busNs);
}

INSTANTIATE_TEST_SUITE_P(
    Quillon, ProcedureWaits,
    ::testing::Values(
        WaitsCase{"EepromRead", quillon::EepromReadWaits, [](Quillon& q) { q.ReadEEPROM(); }, 1024 * 10,
                  [](Quillon&) { return quillon::EepromReadFigures(); }},
        WaitsCase{"EepromWrite", quillon::EepromWriteWaits, [](Quillon& q) { q.WriteEEPROM(); }, 512 * 20,
                  [](Quillon&) { return quillon::EepromWriteFigures(); }},
        WaitsCase{"VersionRecord", quillon::VersionRecordWaits,
                  [](Quillon& q) { EXPECT_EQ(quillon::ReadVersionRecord(q), "V1.20"); }, 20,
                  [](Quillon&) { return quillon::VersionRecordFigures(); }},
        // Per colour a select, an upload of three steps, a pause, for both parts.
        WaitsCase{"GammaSet", quillon::GammaSetWaits, [](Quillon& q) { q.OnDgamRGB0File(); }, 3 * 2 * 500,
                  [](Quillon&) { return quillon::GammaSetFigures(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcedureWaitsOfParts, OneBlockAndEachDemoSwitch) {
  EXPECT_EQ(quillon::EepromBlockWriteWaits(), 20);
  // The switch's framing, then 3 s for each gamma set; outside 0 .. 3 the
  // nearest count.
  const std::pair<int, long long> demo[] = {{-1, 110640}, {0, 110640}, {1, 113640},
                                            {2, 116640},  {3, 119640}, {4, 119640}};
  for (const auto& [sets, waits] : demo) EXPECT_EQ(quillon::DemoModeWaits(sets), waits) << sets;
}

}  // namespace
