// Images, the EEPROM and demo modes through wallctl.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "imagewriter/ImageWriter.h"
#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Follows an EEPROM image through wallctl: built from a JSON description, inspected, written to
// the simulated wall, verified, dumped, read back and replayed as a demo mode. ImageTest builds
// demo.bin before each of its tests, and most steps after that depend on files or wall state left
// by an earlier run. A dump leaves a file under EEPROM and its path in EEPROM.ini, which the demo
// job uses when no image is named. The remaining tests feed in bad descriptions, damaged files,
// simulated faults and awkward version texts, and check both the message and what is left on disk.
const std::string kExample = WALLCTL_EXAMPLES "/demo-image.json";

class ImageTest : public WallctlTest {
 protected:
  // Runs the base set-up first, then builds the image. Building leaves no state file, which
  // EepromWriteRefusesAFileThatDoesNotParse relies on.
  void SetUp() override {
    WallctlTest::SetUp();
    const auto built = wallctl({"image", "build", kExample, "demo.bin"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
  }
};

TEST_F(ImageTest, InspectShowsWhatTheDescriptionSaid) {
  const auto result = wallctl({"--json", "image", "inspect", "demo.bin"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["version"], "V1.0");
  EXPECT_EQ(json["gamma"].size(), 3u);
  EXPECT_DOUBLE_EQ(json["gamma"]["device0"]["green"]["exponent"].get<double>(), 2.2);
  // The largest value of 18 bits, 262143.
  EXPECT_EQ(json["gamma"]["target1"]["blue"]["last"], (1 << 18) - 1);
  ASSERT_EQ(json["modes"].size(), 3u);
  EXPECT_EQ(json["modes"][1]["name"], "Cinema");
  // 0x82 is 130, the same write that the text output below shows as "register 130 (0x0082) = 1".
  EXPECT_EQ(json["modes"][1]["writes"][0], (nlohmann::json{0x82, 1}));
  EXPECT_EQ(json["modes"][1]["gammaLoaded"], (nlohmann::json{"target1", "device1"}));
  EXPECT_EQ(json["modes"][2]["flags"]["device0"], false);
  EXPECT_NE(wallctl({"image", "inspect", "demo.bin"}).out.find("register 130 (0x0082) = 1"), std::string::npos);
}

struct BadDescription {
  const char* name;
  // Null stands for no text at all: the test then makes bad.json a folder.
  const char* json;
  const char* message;
};

void PrintTo(const BadDescription& row, std::ostream* out) { *out << row.name; }

class BadDescriptionTest : public WallctlTest, public ::testing::WithParamInterface<BadDescription> {};

TEST_P(BadDescriptionTest, NamesTheFieldAndWritesNothing) {
  if (GetParam().json != nullptr) {
    std::ofstream("bad.json") << GetParam().json;
  } else {
    std::filesystem::create_directory("bad.json");
  }
  const auto result = wallctl({"image", "build", "bad.json", "bad.bin"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  // The JSON library starts its messages with this tag; the user should see wallctl's own wording.
  EXPECT_EQ(result.err.find("json.exception"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists("bad.bin"));
}

// Most limits are missed by little: 65536 is one above the largest 16-bit register, eleven modes
// are one above ten, and the long name has 37 characters. 1e400 is well-formed JSON but exceeds
// what a double can hold, so it needs a message other than "not JSON". Paths count from zero:
// modes[0].writes[0][0] is the first number of the first write of the first mode.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, BadDescriptionTest,
    ::testing::Values(
        BadDescription{"NotJson", "{\"version\": ", "not JSON"},
        BadDescription{"UnknownKey", R"({"versoin": "V1"})", "versoin must be one of"},
        BadDescription{"NegativeExponent", R"({"gamma": {"device0": {"exponent": -1}}})", "gamma.device0.exponent"},
        BadDescription{"ShortTable", R"({"gamma": {"target1": {"table": [0, 1]}}})", "gamma.target1.table must be a list of 4096"},
        BadDescription{"RegisterAbove16Bits", R"({"modes": [{"writes": [[65536, 0]]}]})", "modes[0].writes[0][0]"},
        BadDescription{"LongName", R"({"modes": [{"name": "a name that is longer than thirty-two"}]})", "modes[0].name"},
        BadDescription{"ElevenModes", R"({"modes": [{},{},{},{},{},{},{},{},{},{},{}]})", "at most 10 modes"},
        BadDescription{"NumberOutOfRange", R"({"modes": [{"writes": [[1e400, 0]]}]})",
                       "bad.json: a number is out of range: number overflow parsing '1e400'"},
        BadDescription{"DescriptionIsAFolder", nullptr, "bad.json is a folder, not a file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallctlTest, GammaGivenAsATable) {
  nlohmann::json table = nlohmann::json::array();
  // A straight line whose last entry is 4095 * 64 = 262080, still within 18 bits.
  for (int i = 0; i < 4096; ++i) table.push_back(i * 64);
  // nlohmann turns a braced list of string-and-value pairs into an object, so the doubled braces
  // make nested objects and not arrays.
  const nlohmann::json description = {{"version", "T"}, {"gamma", {{"device1", {{"table", table}}}}}};
  std::ofstream("table.json") << description.dump();
  ASSERT_EQ(wallctl({"image", "build", "table.json", "table.bin"}).exitCode, 0);
  const auto result = wallctl({"--json", "image", "inspect", "table.bin"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto gamma = result.json()["gamma"];
  EXPECT_EQ(gamma.size(), 1u);
  // One table serves all three colours; these checks read a different colour each time to show it.
  EXPECT_EQ(gamma["device1"]["green"]["middle"], 2048 * 64);
  EXPECT_EQ(gamma["device1"]["blue"]["last"], 4095 * 64);
  // The description gave no exponent, so the one shown must come from the entries: a straight line
  // has exponent 1, here within a tolerance.
  EXPECT_NEAR(gamma["device1"]["red"]["exponent"].get<double>(), 1.0, 0.01);
  EXPECT_TRUE(result.json()["modes"].empty());
}

TEST_F(WallctlTest, InspectRefusesAFileThatIsNoImage) {
  std::ofstream("short.bin") << "not an image";
  const auto result = wallctl({"image", "inspect", "short.bin"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("not an EEPROM image"), std::string::npos) << result.err;
}

TEST_F(ImageTest, EepromWrittenVerifiedReadAndDumped) {
  const auto write = wallctl({"--yes", "--json", "eeprom", "write", "demo.bin"});
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_EQ(write.json()["verified"], true);
  const std::string image = ReadFile("demo.bin");
  const auto& eeprom = savedWall().eeprom();
  // Both sides are compared whole, length included, so the image has to fill the EEPROM exactly.
  EXPECT_EQ(std::string(eeprom.begin(), eeprom.end()), image);

  const auto version = wallctl({"--json", "eeprom", "version"});
  ASSERT_EQ(version.exitCode, 0) << version.err;
  EXPECT_EQ(version.json()["version"], "V1.0");

  const auto dump = wallctl({"--json", "eeprom", "dump"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.json()["waitMs"], 10240);
  // The file takes its name from the image's version text, V1.0, and EEPROM.ini points to it.
  EXPECT_EQ(ReadFile("EEPROM/V1.0.bin"), image);
  EXPECT_EQ(ReadFile("EEPROM.ini"), "./EEPROM/V1.0.bin\n");

  // Must follow the dump: the message that a dump was replaced needs one to be there.
  const auto read = wallctl({"eeprom", "read", "--output", "back.bin"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_NE(read.out.find("dump ./EEPROM/V1.0.bin replaced"), std::string::npos) << read.out;
  EXPECT_EQ(ReadFile("back.bin"), image);
}

struct VerifyFault {
  const char* name;
  std::vector<std::string> fault;
  // Index of the 256-byte block that holds the faulty address: 300 / 256 gives 1, and 0x2345 / 256
  // gives 0x23.
  int block;
};

void PrintTo(const VerifyFault& row, std::ostream* out) { *out << row.name; }

// Builds on ImageTest because every row writes demo.bin.
class VerifyFaultTest : public ImageTest, public ::testing::WithParamInterface<VerifyFault> {};

// The failed verify names the block, its addresses and the first byte that
// the EEPROM holds otherwise than the image, as the wall holds it.
TEST_P(VerifyFaultTest, NamesTheBlockAndWhatWasRead) {
  std::vector<std::string> seed{"sim", "fault"};
  seed.insert(seed.end(), GetParam().fault.begin(), GetParam().fault.end());
  // The fault has to be planted before the write and to outlast its own run, as both writes below
  // must meet it.
  ASSERT_EQ(wallctl(seed).exitCode, 0);

  const auto write = wallctl({"--yes", "--json", "eeprom", "write", "demo.bin"});
  EXPECT_EQ(write.exitCode, 1);
  const auto failed = write.json()["failedBlock"];
  // Block 1 covers bytes 256 to 511; block 0x23, which is 35, covers 8960 to 9215.
  const int first = GetParam().block * 256;
  EXPECT_EQ(failed["block"], GetParam().block);
  EXPECT_EQ(failed["first"], first);
  EXPECT_EQ(failed["last"], first + 255);
  const int at = failed["byte"]["address"];
  const std::string image = ReadFile("demo.bin");
  const auto& eeprom = savedWall().eeprom();
  // Compares image and EEPROM from the block's start up to the reported byte, not including it.
  // With no difference, mismatch stops at the end of the range, which is `at`. The cast matters
  // because char may be signed: a byte of 0x80 or more would otherwise compare as negative.
  EXPECT_EQ(std::mismatch(image.begin() + first, image.begin() + at, eeprom.begin() + first,
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })
                .first - image.begin(), at) << "an earlier byte of the block differs";
  EXPECT_EQ(failed["byte"]["image"], static_cast<std::uint8_t>(image[at]));

  // Writes again without --json. The text must give the same block, address and bytes as the JSON
  // of the first run, whose "read" value goes into the expected message.
  const auto text = wallctl({"--yes", "eeprom", "write", "demo.bin"});
  char said[160];
  std::snprintf(said, sizeof said, "EEPROM write failed: a block read back different: block %d (bytes %d to %d); read again, byte %d holds 0x%02X where the image has 0x%02X",
                GetParam().block, first, first + 255, at, failed["byte"]["read"].get<int>(), static_cast<std::uint8_t>(image[at]));
  EXPECT_NE(text.err.find(said), std::string::npos) << text.err;
}

// One row spoils what is read, the other loses what is written; the verify has to notice both.
INSTANTIATE_TEST_SUITE_P(Wallctl, VerifyFaultTest,
                         ::testing::Values(VerifyFault{"ByteReadsWrong", {"eeprom-read", "300", "0x10"}, 1},
                                           VerifyFault{"WriteLost", {"eeprom-lost-write", "0x2345"}, 0x23}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnsafeVersion {
  const char* name;
  const char* version;
};

void PrintTo(const UnsafeVersion& row, std::ostream* out) { *out << row.name; }

class UnsafeVersionTest : public WallctlTest, public ::testing::WithParamInterface<UnsafeVersion> {};

// A version text that cannot name a dump leaves no file behind, and a later
// read does not claim to have replaced one.
TEST_P(UnsafeVersionTest, DumpRefusedAndNoFileLeft) {
  // wallctl builds no such image: it comes from elsewhere.
  imagewriter::ImageContent content;
  content.version = GetParam().version;
  const auto built = imagewriter::BuildImage(content);
  ASSERT_TRUE(built.image) << built.error;
  // The temporary stream closes at the end of this statement, so the file is complete before
  // wallctl opens it. Binary mode keeps the bytes unchanged on every platform.
  std::ofstream("unsafe.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(built.image->bytes.data()), static_cast<std::streamsize>(built.image->bytes.size()));
  // The write itself is accepted: the version text matters first when it has to name a file.
  ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "unsafe.bin"}).exitCode, 0);

  const auto dump = wallctl({"eeprom", "dump"});
  EXPECT_EQ(dump.exitCode, 1);
  EXPECT_NE(dump.err.find("cannot name a file"), std::string::npos) << dump.err;
  // The dump may have made its folder before giving up, but must leave nothing in it.
  EXPECT_TRUE(!std::filesystem::exists("EEPROM") || std::filesystem::is_empty("EEPROM"));
  EXPECT_FALSE(std::filesystem::exists("EEPROM.ini"));

  const auto read = wallctl({"eeprom", "read"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out.find("replaced"), std::string::npos) << read.out;
}

// Characters that Windows does not allow in file names, a path that leads out of the folder, a
// reserved device name and a dot that means the folder itself.
INSTANTIATE_TEST_SUITE_P(Wallctl, UnsafeVersionTest,
                         ::testing::Values(UnsafeVersion{"Star", "V*1"}, UnsafeVersion{"Question", "V?1"},
                                           UnsafeVersion{"Pipe", "V|1"}, UnsafeVersion{"Angle", "V<1>"},
                                           UnsafeVersion{"Quote", "V\"1"}, UnsafeVersion{"Slash", "../V1"},
                                           UnsafeVersion{"DeviceName", "com1"}, UnsafeVersion{"OnlyDot", "."}),
                         [](const auto& info) { return std::string(info.param.name); });

// The EEPROM needs its pause after every transfer, the version text's too.
TEST_F(ImageTest, VersionCheckPausesAfterEveryEepromRead) {
  ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "demo.bin"}).exitCode, 0);
  const auto result = wallctl({"--trace", "eeprom", "version"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream lines(result.out);
  std::vector<std::string> trace;
  for (std::string line; std::getline(lines, line);) trace.push_back(line);
  // Keeps just the start of a formatted block read, which is enough to tell such lines from others
  // whatever data follows.
  const std::string blockRead = sim::Format(sim::ReadBlock(0xA0, 20, std::vector<int>(256))).substr(0, 6);
  int reads = 0;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].rfind(blockRead, 0) != 0) continue;
    ++reads;
    // Stops the test when a read is the last line, since the next line is looked at right after.
    ASSERT_LT(i + 1, trace.size()) << result.out;
    EXPECT_EQ(trace[i + 1], sim::Format(sim::Wait(10))) << result.out;
  }
  // Without this, a change in the trace notation would let the loop match nothing and the test
  // pass.
  EXPECT_GT(reads, 0) << result.out;
}

TEST_F(WallctlTest, ErasedEepromHoldsNoImage) {
  const auto read = wallctl({"eeprom", "read"});
  EXPECT_EQ(read.exitCode, 1);
  EXPECT_NE(read.err.find("no valid image"), std::string::npos) << read.err;
  EXPECT_EQ(wallctl({"eeprom", "version"}).exitCode, 1);
}

TEST_F(ImageTest, EepromWriteRefusesAFileThatDoesNotParse) {
  std::string image = ReadFile("demo.bin");
  // Flips one bit and keeps the length, so the refusal has to come from checking the contents and
  // not the size.
  image[30] = static_cast<char>(image[30] ^ 1);  // inside the version text
  std::ofstream("damaged.bin", std::ios::binary) << image;
  const auto result = wallctl({"--yes", "eeprom", "write", "damaged.bin"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("not a valid EEPROM image"), std::string::npos) << result.err;
  // The file is judged before the wall is touched; --yes is given, so a missing confirmation
  // cannot be the reason.
  EXPECT_FALSE(std::filesystem::exists(kStateFile));
}

TEST_F(ImageTest, DemoModeFromTheLastDump) {
  ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "demo.bin"}).exitCode, 0);
  // Writes the dump and EEPROM.ini, through which the next run finds its image without --image.
  ASSERT_EQ(wallctl({"eeprom", "dump"}).exitCode, 0);
  const auto result = wallctl({"--json", "demo", "0"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["name"], "Standard");
  EXPECT_EQ(json["gammaLoaded"], (nlohmann::json{"device0"}));
  EXPECT_EQ(json["waitMs"], 110'640 + 3000);
  EXPECT_GT(savedWall().cabinet(0).gammaUploads(), 0);
}

TEST_F(ImageTest, DemoModeReplaysTheModesWrites) {
  const auto result = wallctl({"demo", "2", "--image", "demo.bin"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("'Red field'"), std::string::npos) << result.out;
  const sim::Cabinet& cabinet = savedWall().cabinet(17);
  EXPECT_EQ(cabinet.reg(0x29), 1023);
  EXPECT_EQ(cabinet.reg(0x24), 1);
  EXPECT_EQ(cabinet.reg(3), 0);
  // Mode 2 replays register writes but loads no gamma, unlike mode 0 in the test above.
  EXPECT_EQ(cabinet.gammaUploads(), 0);
}

TEST_F(ImageTest, DemoModeBeyondTheImagesModes) {
  // The image's modes are 0 to 2. Number 3 is within the 0 to 9 that the command line accepts, so
  // it takes the image itself to reject it, still with exit code 2.
  const auto result = wallctl({"demo", "3", "--image", "demo.bin"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("has 3 modes"), std::string::npos) << result.err;
}

TEST_F(ImageTest, DemoModeWithoutScreen) {
  // Leaves a wall without cabinets, so nothing answers although the image is good. The exit code
  // is 4, as for a missing bridge.
  ASSERT_EQ(wallctl({"sim", "reset", "--cabinets", "0"}).exitCode, 0);
  const auto result = wallctl({"demo", "0", "--image", "demo.bin"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("screen does not answer"), std::string::npos) << result.err;
}

TEST_F(WallctlTest, DemoModeWithoutImageOrDump) {
  const auto result = wallctl({"demo", "0"});
  EXPECT_EQ(result.exitCode, 2);
  // The message names the file in which the job looked for the last dump.
  EXPECT_NE(result.err.find("EEPROM.ini"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace walltest

namespace walltest {
namespace {

// The text names one-byte fields in two digits and lists in plain words.
TEST_F(ImageTest, InspectTextIsPlain) {
  const auto result = wallctl({"image", "inspect", "demo.bin"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("header: flags 0x1F,"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("gamma loaded: target1, device1\n"), std::string::npos) << result.out;
  // An opening bracket and quote together would mean that a list was printed as JSON.
  EXPECT_EQ(result.out.find("[\""), std::string::npos) << result.out;
}

TEST_F(WallctlTest, ImageWithoutVersionSaysSo) {
  // An empty object is a valid description: no key is required, and the image without a version
  // can still be written.
  std::ofstream("bare.json") << "{}";
  const auto built = wallctl({"image", "build", "bare.json", "bare.bin"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_NE(built.out.find("no version section"), std::string::npos) << built.out;
  const auto written = wallctl({"--yes", "eeprom", "write", "bare.bin"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_NE(written.out.find("(no version text)"), std::string::npos) << written.out;
}

}  // namespace
}  // namespace walltest
