// wallctl --bridge i2c-dev:PATH: the run goes over the i2c-dev bridge (the
// test build when it is already loaded, the real one otherwise) and connect
// says which adapter answered and what it offers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/wallctl/WallctlRun.h"

namespace {

using walltest::RunWallctl;

class WallctlBridgeTest : public walltest::WallTest {
 protected:
  void TearDown() override {
    unsetenv("LD_LIBRARY_PATH");
    unsetenv("TAVLINK_I2C_LOG");
    WallTest::TearDown();
  }
};

TEST_F(WallctlBridgeTest, ConnectSaysWhichAdapterAnsweredAndWhatItOffers) {
  setenv("LD_LIBRARY_PATH", I2CDEV_TEST_BRIDGE, 1);
  const auto result = RunWallctl({"--json", "--bridge", "i2c-dev:/dev/i2c-0", "connect"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto adapter = result.json()["adapter"];
  EXPECT_EQ(adapter["device"], "/dev/i2c-0");
  EXPECT_EQ(adapter["name"], "i2c-tiny-usb at bus 001 device 004");
  EXPECT_EQ(adapter["offers"], (nlohmann::json{"plain I2C", "SMBus"}));
  EXPECT_EQ(adapter["maxWrite"], 8192);
  EXPECT_EQ(adapter["eepromPage"], 256);
}

TEST_F(WallctlBridgeTest, OtherBridgeLoadedStartsAgainOverTheRealOne) {
  setenv("TAVLINK_I2C_LOG", "1", 1);
  const auto result = RunWallctl({"--bridge", "i2c-dev:/dev/i2c-does-not-exist", "connect"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("tavlink i2c-dev: EnumerateSMSCUSB2IIC search: cannot open /dev/i2c-does-not-exist: No "
                            "such file or directory"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("no USB-to-I2C bridge found"), std::string::npos) << result.err;
}

TEST_F(WallctlBridgeTest, AdapterMustBeNamed) {
  const auto result = RunWallctl({"--bridge", "i2c-dev:", "connect"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.out.empty());
}

}  // namespace
