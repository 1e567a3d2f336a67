// Cabinet colour correction: Lumitrim stores one set of gains into every gain
// page of a cabinet and puts the live matrix back; LumitrimPreview shows the
// gains in the live matrix only.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "tests/lumitrim/GainWall.h"

namespace {

using sim::Read;
using sim::Wait;
using sim::Write;
using walltest::Matrix;
using walltest::Words;

using walltest::kAllCabinets;
using walltest::kLiveMatrix;
using walltest::kLiveMatrix14Bits;

// What the trace records for the nine matrix reads when no cabinet answers.
constexpr Matrix kNothing = {sim::kNoAnswer, sim::kNoAnswer, sim::kNoAnswer, sim::kNoAnswer, sim::kNoAnswer,
                             sim::kNoAnswer, sim::kNoAnswer, sim::kNoAnswer, sim::kNoAnswer};
// Serves both as the matrix written back after unanswered reads and as the matrix read from a
// cabinet whose live matrix was never set.
constexpr Matrix kZeros = {};

// Lumitrim's whole traffic at bus address b: the gain words w, the live
// matrix as read (m) and as written back (back).
sim::Trace LumitrimTrace(int b, Words w, Matrix m, Matrix back) {
  // The save has to come before the gains are loaded, because both use registers 86 to 94. Each
  // store selects an even page, 0 to 22, through register 141 and then takes register 304 to 1 and
  // back to 0, with a wait after each write. The gain words stay in the matrix registers for all
  // 12 stores, so the live matrix can go back only after the last one.
  return {
      // open the cabinet page
      Write(b, 141, 30), Write(b, 147, 2), Write(b, 147, 0),
      // save the live matrix
      Read(b, 86, m[0]), Read(b, 87, m[1]), Read(b, 88, m[2]), Read(b, 89, m[3]), Read(b, 90, m[4]),
      Read(b, 91, m[5]), Read(b, 92, m[6]), Read(b, 93, m[7]), Read(b, 94, m[8]),
      // load the gains
      Write(b, 86, w[0]), Write(b, 87, 0), Write(b, 88, 0), Write(b, 89, 0), Write(b, 90, w[1]),
      Write(b, 91, 0), Write(b, 92, 0), Write(b, 93, 0), Write(b, 94, w[2]),
      Write(b, 304, 0), Wait(75),
      // store them into the 12 gain pages
      Write(b, 141, 0), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 2), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 4), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 6), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 8), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 10), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 12), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 14), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 16), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 18), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 20), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      Write(b, 141, 22), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
      // close the cabinet page, select the matrix page
      Write(b, 141, 30), Write(b, 147, 3), Write(b, 147, 0),
      Write(b, 141, 31),
      // put the live matrix back
      Write(b, 86, back[0]), Write(b, 87, back[1]), Write(b, 88, back[2]), Write(b, 89, back[3]),
      Write(b, 90, back[4]), Write(b, 91, back[5]), Write(b, 92, back[6]), Write(b, 93, back[7]),
      Write(b, 94, back[8]),
      // make the cabinet show the stored pages
      Write(b, 388, 0), Wait(70), Write(b, 388, 1), Wait(70),
  };
}

sim::Trace PreviewTrace(int b, Words w) {
  // The same opening, gain words and closing as in LumitrimTrace, but with no reads, no writes to
  // 304 or 388 and no waits. Nothing saves or restores the matrix, so the gain words stay live.
  return {
      Write(b, 141, 30), Write(b, 147, 2), Write(b, 147, 0),
      Write(b, 86, w[0]), Write(b, 87, 0), Write(b, 88, 0), Write(b, 89, 0), Write(b, 90, w[1]),
      Write(b, 91, 0), Write(b, 92, 0), Write(b, 93, 0), Write(b, 94, w[2]),
      Write(b, 141, 30), Write(b, 147, 3), Write(b, 147, 0),
  };
}

using CabinetGains = walltest::GainWallTest;

struct TraceCase {
  const char* name;
  int cabinetId;
  // The bus address follows from the cabinet: 32 + 2 * id in these rows, so cabinet 3 is at 38,
  // while kAllCabinets maps to 18.
  int bus;
  int red, green, blue;
  // For gains 0 to 127 a word holds the gain twice, in bits 0 to 6 and again in bits 7 to 13,
  // which equals gain * 129: 64 gives 8256 and 127 gives 16383.
  Words words;
  bool cabinetAnswers;
  Matrix read;
  // Answered reads go back cut to 14 bits, so 0xC001 returns as 1 and 0x4004 as 4.
  Matrix writtenBack;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the wall fixture.
class LumitrimTraffic : public CabinetGains, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(LumitrimTraffic, SavesStoresRestoresAndApplies) {
  const TraceCase& c = GetParam();
  // Every cabinet gets the same matrix, so the row that reads through the all-cabinets address has
  // a definite value to expect.
  SetLiveMatrixEverywhere(kLiveMatrix);
  if (!c.cabinetAnswers) wall().setCabinetPresent(c.cabinetId, false);
  LumitrimPort port;

  // The result is 1 for the silent cabinet too, so a caller cannot use it to tell whether anything
  // answered.
  EXPECT_EQ(port.Lumitrim(c.cabinetId, c.red, c.green, c.blue), 1);
  EXPECT_TRACE(LumitrimTrace(c.bus, c.words, c.read, c.writtenBack), trace());
  // 75 after loading the gains, 12 * 150 for the stores and 2 * 70 for the apply step make 2015.
  EXPECT_EQ(walltest::TotalWait(trace()), 2015);
  // The port keeps the arguments as they were passed: the cabinet stays 1000 for all cabinets, and
  // the gains are not the converted words.
  EXPECT_EQ(port.cabinetId, c.cabinetId);
  EXPECT_EQ(port.busAddress, c.bus);
  EXPECT_EQ(port.cabinetGainRed, c.red);
  EXPECT_EQ(port.cabinetGainGreen, c.green);
  EXPECT_EQ(port.cabinetGainBlue, c.blue);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LumitrimTraffic,
    ::testing::Values(
        TraceCase{"Cabinet3", 3, 38, 1, 1, 1, {129, 129, 129}, true, kLiveMatrix, kLiveMatrix14Bits},
        TraceCase{"AllCabinets", kAllCabinets, 18, 127, 0, 127, {16383, 0, 16383}, true, kLiveMatrix, kLiveMatrix14Bits},
        // Nothing answers: the saved matrix is zeros, and zeros go back.
        TraceCase{"SilentCabinet", 3, 38, 64, 70, 80, {8256, 9030, 10320}, false, kNothing, kZeros}),
    walltest::RowName);

struct WordCase {
  const char* name;
  int red, green, blue;
  // Outside 0 to 127 the word is still (gain << 7) | (gain & 127), cut to 16 bits. So 128 gives
  // 0x4000, because its low seven bits are zero, 129 gives 0x4081, and -2 gives 0xFF00 | 0x7E =
  // 0xFF7E.
  Words words;
};

class PreviewTraffic : public CabinetGains, public ::testing::WithParamInterface<WordCase> {};

TEST_P(PreviewTraffic, LoadsTheGainWordsBetweenOpenAndClose) {
  const WordCase& c = GetParam();
  LumitrimPort port;
  EXPECT_EQ(port.LumitrimPreview(7, c.red, c.green, c.blue), 1);
  EXPECT_TRACE(PreviewTrace(46, c.words), trace());
  EXPECT_EQ(port.cabinetId, 7);
  EXPECT_EQ(port.busAddress, 46);
  EXPECT_EQ(port.cabinetGainRed, c.red);
  EXPECT_EQ(port.cabinetGainGreen, c.green);
  EXPECT_EQ(port.cabinetGainBlue, c.blue);
}

// Gains are not limited: out-of-range gains reach the other bits.
INSTANTIATE_TEST_SUITE_P(Table, PreviewTraffic,
                         ::testing::Values(WordCase{"Zeros", 0, 0, 0, {0, 0, 0}},
                                           WordCase{"Ones", 1, 1, 1, {0x81, 0x81, 0x81}},
                                           WordCase{"FullRedAndBlue", 127, 0, 127, {0x3FFF, 0, 0x3FFF}},
                                           WordCase{"Above127", 128, 129, 255, {0x4000, 0x4081, 0x7FFF}},
                                           WordCase{"Negative", -1, -2, -128, {0xFFFF, 0xFF7E, 0xC000}}),
                         walltest::RowName);

TEST_F(CabinetGains, PreviewToAllCabinetsGoesToBusAddress18) {
  LumitrimPort port;
  port.LumitrimPreview(kAllCabinets, 1, 2, 3);
  EXPECT_TRACE(PreviewTrace(18, {129, 258, 387}), trace());
}

TEST_F(CabinetGains, LumitrimGivesEveryModuleTheGainsAndKeepsTheLiveMatrix) {
  // The entries already fit in 14 bits, so the restored matrix must equal this one exactly.
  SetLiveMatrix(3, kLiveMatrix14Bits);
  // Gains that differ from module to module make a page that was missed, or one stored by mistake,
  // show up in the comparisons below. Cabinet 4 is there to catch stores that reach the wrong
  // cabinet.
  SetDistinctModuleGains(3);
  SetDistinctModuleGains(4);
  // Both snapshots have to be taken before the run, since the wall is changed in place.
  const std::vector<sim::FlashPage> before = Pages(3);
  const std::vector<sim::FlashPage> neighbour = Pages(4);
  LumitrimPort port;

  port.Lumitrim(3, 64, 70, 80);
  const sim::Cabinet& after = wall().cabinet(3);
  for (int m = 0; m < 24; ++m) EXPECT_EQ(after.moduleGains(m), (sim::Gains{64, 70, 80})) << "module " << m;
  for (int page = 0; page < 24; page += 2) {
    EXPECT_EQ(after.gainWords(page), (std::array<std::uint16_t, 3>{8256, 9030, 10320})) << "page " << page;
    // The displayed words match the stored ones only once the stored pages have been applied,
    // which is the pair of writes to register 388 at the end of the run.
    EXPECT_EQ(after.displayedGainWords(page), after.gainWords(page)) << "page " << page;
  }
  for (int page = 1; page < 24; page += 2) {
    EXPECT_EQ(after.page(page), before[static_cast<std::size_t>(page)]) << "page " << page << " is never selected";
  }
  EXPECT_EQ(after.matrix(), (std::array<std::uint16_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 0x3FFF}));
  EXPECT_FALSE(after.flashOpen());
  // One store for each even page from 0 to 22, and the 0 then 1 written to register 388 counts as
  // a single apply.
  EXPECT_EQ(after.storesAccepted(), 12);
  EXPECT_EQ(after.storesRejected(), 0);
  EXPECT_EQ(after.applyCount(), 1);
  EXPECT_EQ(Pages(4), neighbour);
}

TEST_F(CabinetGains, LumitrimToAllCabinetsStoresTheGainsInEachOfThem) {
  LumitrimPort port;
  port.Lumitrim(kAllCabinets, 10, 20, 30);
  // Three cabinets spread over the wall stand in for the rest; one call has to reach them all.
  for (int c : {0, 47, 95}) {
    for (int m = 0; m < 24; ++m) {
      EXPECT_EQ(wall().cabinet(c).moduleGains(m), (sim::Gains{10, 20, 30})) << "cabinet " << c << " module " << m;
    }
  }
}

TEST_F(CabinetGains, PreviewLeavesTheGainsLiveAndStoresNothing) {
  SetLiveMatrix(3, kLiveMatrix14Bits);
  SetDistinctModuleGains(3);
  const std::vector<sim::FlashPage> before = Pages(3);
  LumitrimPort port;

  port.LumitrimPreview(3, 64, 70, 80);
  const sim::Cabinet& after = wall().cabinet(3);
  // Red, green and blue sit in entries 0, 4 and 8, and the other six are zero. The matrix set at
  // the start is gone, as a preview does not put it back.
  EXPECT_EQ(after.matrix(), (std::array<std::uint16_t, 9>{8256, 0, 0, 0, 9030, 0, 0, 0, 10320}));
  EXPECT_EQ(Pages(3), before);
  EXPECT_EQ(after.storesAccepted(), 0);
  EXPECT_EQ(after.applyCount(), 0);
  EXPECT_FALSE(after.flashOpen());
}

TEST_F(CabinetGains, PreviewThenLumitrimLeavesThePreviewLive) {
  LumitrimPort port;
  port.LumitrimPreview(3, 64, 70, 80);
  port.Lumitrim(3, 1, 2, 3);
  const sim::Cabinet& after = wall().cabinet(3);
  // Lumitrim saves whatever is live when it starts, which here is the preview, and restores
  // exactly that. Its own gains 1, 2, 3 reach only the stored pages, and the matrix from before
  // the preview is not recovered.
  EXPECT_EQ(after.matrix(), (std::array<std::uint16_t, 9>{8256, 0, 0, 0, 9030, 0, 0, 0, 10320}));
  EXPECT_EQ(after.moduleGains(0), (sim::Gains{1, 2, 3}));
  EXPECT_EQ(after.moduleGains(23), (sim::Gains{1, 2, 3}));
}

TEST_F(CabinetGains, LumitrimResetsTheRegisterTableFirst) {
  LumitrimPort port;
  // Values left in the port's register fields must not influence the run. The expected trace is
  // that of a fresh port, and the matrix reads as zeros because this test never sets one.
  port.PageSelect = 1;
  port.Matrix0 = 2;
  port.GainStoreStrobe = 3;
  port.Lumitrim(3, 1, 1, 1);
  EXPECT_TRACE(LumitrimTrace(38, {129, 129, 129}, kZeros, kZeros), trace());
}

}  // namespace
