// Gamma table uploads: the mask that lets a port's words in, the received
// checksum and count, the table the select register chooses, and the
// seeded loss of a value.

#include <gtest/gtest.h>

#include <numeric>

#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
namespace reg = sim::reg;
using transport::kAllCabinetsBus;

// Words sent in one block write; a full table takes four of them.
constexpr int kBlock = 1024;

// Consecutive values from first on, so neighbouring entries always differ and a shifted table is
// noticed.
std::vector<int> Ramp(int first) {
  std::vector<int> values(sim::kGammaEntries);
  std::iota(values.begin(), values.end(), first);
  return values;
}

// The checksum the wall should report: XOR over the low 16 bits of each value. It does not depend
// on order, which is why the tests compare the stored tables too.
int XorOf(const std::vector<int>& values) {
  int sum = 0;
  for (int value : values) sum ^= value & 0xFFFF;
  return sum;
}

class GammaTest : public walltest::WallTest {
 protected:
  // The upload as the mode library makes it: mask, four blocks, mask off.
  static void Upload(int mask, int port, const std::vector<int>& values) {
    // The mask has to be set before the words, since a port whose bit is clear takes nothing in.
    WriteWord(kAllCabinetsBus, reg::LutLoadSelect, mask);
    for (std::size_t first = 0; first < values.size(); first += kBlock) {
      const auto begin = values.begin() + static_cast<std::ptrdiff_t>(first);
      // The last block is cut to what is left, so a list of two values goes out as one block of
      // two words.
      WriteWords(kAllCabinetsBus, port, {begin, begin + std::min<std::ptrdiff_t>(kBlock, values.end() - begin)});
    }
    // Closing the mask leaves the received count and checksum readable; the tests fetch them only
    // after this.
    WriteWord(kAllCabinetsBus, reg::LutLoadSelect, 0);
  }
  static int ReceivedChecksum() { return ReadWord(kAllCabinetsBus, reg::LutChecksum); }
  static int ReceivedCount() { return ReadWord(kAllCabinetsBus, reg::LutCount); }
};

// One upload port with its mask bit and the table it fills. Bits 1, 2 and 4 open the target ports
// and 8, 16 and 32 the device ports, each in the order red, green, blue, which is also colour 0 to
// 2.
struct PortCase {
  const char* name;
  int port;
  int mask;
  bool device;
  int colour;
};

class GammaPortTest : public GammaTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(GammaPortTest, UploadIsCountedSummedAndStoredInTheSelectedTable) {
  const PortCase& c = GetParam();
  const int select = 3;
  // Each port gets its own start value, 100 for TargetRed up to 3200 for DeviceBlue.
  const std::vector<int> values = Ramp(c.mask * 100);
  // Target and device tables have separate select registers. The one for this port is set before
  // the upload, so that the values go to table 3.
  WriteWord(kAllCabinetsBus, c.device ? reg::DeviceGammaSelect : reg::TargetGammaSelect, select);

  Upload(c.mask, c.port, values);

  EXPECT_EQ(ReceivedChecksum(), XorOf(values));
  EXPECT_EQ(ReceivedCount(), sim::kGammaEntries);
  // The first and last cabinet of the default wall: an upload on the common bus must reach both.
  for (int id : {0, 95}) {
    const sim::Cabinet& cabinet = wall().cabinet(id);
    const sim::GammaTable& table = c.device ? cabinet.deviceGamma(select, c.colour) : cabinet.targetGamma(select, c.colour);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), values.begin())) << "cabinet " << id;
    // The table of the other kind with the same select and colour must stay as it was, so the two
    // kinds cannot share storage.
    const sim::GammaTable& other = c.device ? cabinet.targetGamma(select, c.colour) : cabinet.deviceGamma(select, c.colour);
    EXPECT_EQ(other, sim::GammaTable{});
    // The four blocks between opening and closing the mask count as a single upload.
    EXPECT_EQ(cabinet.gammaUploads(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, GammaPortTest,
                         ::testing::Values(PortCase{"TargetRed", reg::TargetGammaRed, 1, false, 0},
                                           PortCase{"TargetGreen", reg::TargetGammaGreen, 2, false, 1},
                                           PortCase{"TargetBlue", reg::TargetGammaBlue, 4, false, 2},
                                           PortCase{"DeviceRed", reg::DeviceGammaRed, 8, true, 0},
                                           PortCase{"DeviceGreen", reg::DeviceGammaGreen, 16, true, 1},
                                           PortCase{"DeviceBlue", reg::DeviceGammaBlue, 32, true, 2}),
                         walltest::RowName);

TEST_F(GammaTest, WordsToAPortWhoseMaskBitIsClearAreNotReceived) {
  // Opens the red target port but sends to the green one.
  Upload(1, reg::TargetGammaGreen, Ramp(1));
  EXPECT_EQ(ReceivedCount(), 0);
  EXPECT_EQ(ReceivedChecksum(), 0);
  EXPECT_EQ(wall().cabinet(0).targetGamma(0, 1), sim::GammaTable{});
}

TEST_F(GammaTest, NewUploadStartsCountAndChecksumAfresh) {
  Upload(8, reg::DeviceGammaRed, Ramp(5));
  // Two words after a full table: a count that ran on would be far above 2, and the checksum must
  // be 7 ^ 9 = 14 alone.
  Upload(8, reg::DeviceGammaRed, {7, 9});
  EXPECT_EQ(ReceivedCount(), 2);
  EXPECT_EQ(ReceivedChecksum(), 7 ^ 9);
  EXPECT_EQ(wall().cabinet(0).gammaUploads(), 2);
}

TEST_F(GammaTest, ChecksumAndCountAreReadOnly) {
  Upload(8, reg::DeviceGammaRed, {3});
  // Tries to overwrite both results with a value that neither holds.
  WriteWord(kAllCabinetsBus, reg::LutChecksum, 0x55);
  WriteWord(kAllCabinetsBus, reg::LutCount, 0x55);
  EXPECT_EQ(ReceivedChecksum(), 3);
  EXPECT_EQ(ReceivedCount(), 1);
}

TEST_F(GammaTest, SelectBeyondTheTablesIsReceivedButNotStored) {
  // Selects run from 0 to kGammaSelects - 1, so this is the first one without a table. The words
  // are still counted, but no device red table may change.
  WriteWord(kAllCabinetsBus, reg::DeviceGammaSelect, sim::kGammaSelects);
  Upload(8, reg::DeviceGammaRed, Ramp(1));
  EXPECT_EQ(ReceivedCount(), sim::kGammaEntries);
  for (int select = 0; select < sim::kGammaSelects; ++select) {
    EXPECT_EQ(wall().cabinet(0).deviceGamma(select, 0), sim::GammaTable{}) << "select " << select;
  }
}

// How many uploads lose a value and which one. The index counts through the whole upload, not per
// block: 1500 lies in the second block of 1024.
struct LossCase {
  const char* name;
  int uploads;
  int index;
  int lossyUploads;  // of the three made
};

class GammaLossTest : public GammaTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(GammaLossTest, DropsTheValueAtTheIndexForTheNextUploads) {
  const LossCase& c = GetParam();
  const std::vector<int> values = Ramp(1);
  std::vector<int> received = values;
  // What arrives when one value is lost: the later ones move down a place, so with index 0 the
  // first entry holds 2 instead of 1.
  received.erase(received.begin() + c.index);
  wall().injectGammaLoss(c.uploads, c.index);

  // Three uploads are one more than the longest loss, so every case ends with a whole upload and
  // shows that the loss stops.
  for (int upload = 0; upload < 3; ++upload) {
    Upload(8, reg::DeviceGammaRed, values);
    const bool lossy = upload < c.lossyUploads;
    EXPECT_EQ(ReceivedCount(), lossy ? sim::kGammaEntries - 1 : sim::kGammaEntries) << "upload " << upload;
    EXPECT_EQ(ReceivedChecksum(), XorOf(lossy ? received : values)) << "upload " << upload;
    const sim::GammaTable& table = wall().cabinet(0).deviceGamma(0, 0);
    if (lossy) {
      // Compares one entry fewer than the table has, as the lost value leaves nothing to expect in
      // the last entry.
      EXPECT_TRUE(std::equal(received.begin(), received.end(), table.begin())) << "upload " << upload;
    } else {
      EXPECT_TRUE(std::equal(values.begin(), values.end(), table.begin())) << "upload " << upload;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Losses, GammaLossTest,
                         ::testing::Values(LossCase{"LastValueOnce", 1, sim::kGammaEntries - 1, 1},
                                           LossCase{"FirstValueTwice", 2, 0, 2},
                                           LossCase{"MiddleValueOnce", 1, 1500, 1},
                                           LossCase{"NoUploads", 0, 10, 0}),
                         walltest::RowName);

TEST_F(GammaTest, LossIsClearedByReset) {
  // The loss would last for five uploads, so the single one after the reset would still fall under
  // it.
  wall().injectGammaLoss(5);
  ResetWall({});
  Upload(8, reg::DeviceGammaRed, Ramp(1));
  EXPECT_EQ(ReceivedCount(), sim::kGammaEntries);
}

}  // namespace
