// The wall's calibration record as a file, and the newest dated backup of a
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/Files.h"
#include "tests/support/WallFixture.h"
#include "tools/wallctl/CalibrationRecord.h"
#include "tools/wallctl/Job.h"

namespace walltest {
namespace {

using wallctl::CalibrationEntry;

// The path is relative, and the refusals are expected to repeat it as given, so it also opens each
// expected message in DamagedRecordTest.
constexpr char kRecord[] = "wall.calibrations.txt";

// Binary mode keeps carriage returns, so line ends compare exactly as they lie on disk. A file
// that cannot be opened gives the same empty string as an empty one.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes are on file before the next call reads them.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns the message of the JobError that the step throws. A step that succeeds gives "(no
// failure)", which then shows up in the caller's failed comparison, and any other exception type
// passes through to the test framework.
std::string FailureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const wallctl::JobError& error) {
    EXPECT_EQ(error.code(), wallctl::ExitCode::Failed);
    return error.what();
  }
  return "(no failure)";
}

// The values are given by position, so their order has to follow the fields of CalibrationEntry.
CalibrationEntry FirstCalibration() {
  return {"2027-01-02 15:04:05", 0.3127, 0.329, 832.25, 0.01, 0.002,
          "instrument on the simulated wall", "9f86d081884c7d65", "./before-calibration-2027-01-02-150405.txt",
          1152, true};
}

// Text that would split a line or read as an escape comes back as it was.
CalibrationEntry InterruptedCalibration() {
  // The percent sign, tab and newline in the path need escaping, while the backslashes and spaces
  // do not. The empty digest has to come back as an empty value, not as a missing field.
  return {"2027-01-03 09:00:00", 0.31, 0.33, 1e-3, 0.02, 0.0015,
          "C:\\walls\\hall 2\\100%\tred\nm.csv", "", "D:\\backups\\before-calibration-2027-01-03-090000-2.txt",
          37, false};
}

// The doubles are compared exactly, not within a tolerance, so the record must write enough digits
// for 0.3127 to read back as the identical value.
void ExpectSame(const CalibrationEntry& expected, const CalibrationEntry& actual) {
  EXPECT_EQ(actual.date, expected.date);
  EXPECT_EQ(actual.targetX, expected.targetX);
  EXPECT_EQ(actual.targetY, expected.targetY);
  EXPECT_EQ(actual.targetLuminance, expected.targetLuminance);
  EXPECT_EQ(actual.luminanceTolerance, expected.luminanceTolerance);
  EXPECT_EQ(actual.deltaUvTolerance, expected.deltaUvTolerance);
  EXPECT_EQ(actual.measurementFile, expected.measurementFile);
  EXPECT_EQ(actual.measurementDigest, expected.measurementDigest);
  EXPECT_EQ(actual.backup, expected.backup);
  EXPECT_EQ(actual.pagesWritten, expected.pagesWritten);
  EXPECT_EQ(actual.completed, expected.completed);
}

TEST_F(WallTest, CalibrationRecordKeepsEachEntryAsWrittenOldestFirst) {
  // A record that does not exist yet reads as no entries, whereas a file that exists with nothing
  // in it is refused (the "Empty" row below).
  EXPECT_TRUE(wallctl::ReadCalibrationRecord(kRecord).empty());
  wallctl::AddCalibrationEntry(kRecord, FirstCalibration());
  const std::string first = Bytes(kRecord);
  wallctl::AddCalibrationEntry(kRecord, InterruptedCalibration());

  const std::string both = Bytes(kRecord);
  EXPECT_EQ(both.substr(0, first.size()), first);  // the earlier entry's bytes untouched
  // The first line is compared up to and including its newline, so the platform's own line end is
  // checked as well.
  EXPECT_EQ(both.substr(0, both.find('\n') + 1), std::string("wallctl calibration record 1") + platform::kLineEnd);
  EXPECT_NE(first.find("\tpagesWritten=1152\tcompleted=yes"), std::string::npos) << first;
  // In the file "100%", tab, "red", newline becomes "100%25%09red%0A". The tab closing the
  // searched text shows that the field ends right after the name.
  EXPECT_NE(both.find("measurementFile=C:\\walls\\hall 2\\100%25%09red%0Am.csv\t"), std::string::npos) << both;
  const auto entries = wallctl::ReadCalibrationRecord(kRecord);
  ASSERT_EQ(entries.size(), 2u);
  ExpectSame(FirstCalibration(), entries[0]);
  ExpectSame(InterruptedCalibration(), entries[1]);
}

struct DamagedRecord {
  const char* name;
  std::string text;
  std::string message;  // after "wall.calibrations.txt:"
};

// The framework calls this to print a parameter. The suite below has no name generator, so this is
// what puts the row's name beside its index.
void PrintTo(const DamagedRecord& row, std::ostream* out) { *out << row.name; }

class DamagedRecordTest : public WallTest, public ::testing::WithParamInterface<DamagedRecord> {};

// A damaged record is named by file and line, and a calibration is not added
// to it: the record stays as it is for the engineer to look at.
TEST_P(DamagedRecordTest, IsRefusedByLineAndKept) {
  WriteBytes(kRecord, GetParam().text);
  const std::string expected = std::string(kRecord) + ":" + GetParam().message + "; the calibration record is damaged";
  EXPECT_EQ(FailureOf([] { wallctl::ReadCalibrationRecord(kRecord); }), expected);
  // Adding has to check the existing record before it writes. It fails with the same message as
  // reading, and the byte comparison below proves that nothing was appended.
  EXPECT_EQ(FailureOf([] { wallctl::AddCalibrationEntry(kRecord, FirstCalibration()); }), expected);
  EXPECT_EQ(Bytes(kRecord), GetParam().text);
}

const std::string kHead = "wallctl calibration record 1\n";
// One valid entry with every field present, so each row below can damage a single spot and leave
// the rest good.
const std::string kWhole =
    "date=2027-01-02 15:04:05\ttargetX=0.3127\ttargetY=0.329\ttargetLuminance=832.25\tluminanceTolerance=0.01\t"
    "deltaUvTolerance=0.002\tmeasurementFile=m.csv\tmeasurementDigest=ab\tbackup=b.txt\tpagesWritten=12\t"
    "completed=yes\n";

// Changes the first occurrence in a copy of kWhole. The text in from must occur there, since
// replace throws when find returns npos.
std::string WithField(const std::string& from, const std::string& to) {
  std::string line = kWhole;
  line.replace(line.find(from), from.size(), to);
  return line;
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecordTest,
    ::testing::Values(
        DamagedRecord{"Empty", "", "1: the file is empty"},
        DamagedRecord{"OtherVersion", "wallctl calibration record 2\n" + kWhole,
                      "1: the first line is not \"wallctl calibration record 1\""},
        DamagedRecord{"NoFirstLine", kWhole, "1: the first line is not \"wallctl calibration record 1\""},
        DamagedRecord{"FieldMissing", kHead + kWhole + WithField("\tcompleted=yes", ""), "3: completed is missing"},
        DamagedRecord{"LineCutShort", kHead + kWhole.substr(0, 60) + "\n", "2: \"target\" is not name=value"},
        DamagedRecord{"UnknownField", kHead + WithField("targetY=", "targetZ="), "2: no field is named \"targetZ\""},
        DamagedRecord{"FieldTwice", kHead + WithField("targetY=0.329", "targetX=0.329"), "2: targetX given twice"},
        DamagedRecord{"NotNameValue", kHead + WithField("\tbackup=b.txt", "\tb.txt"), "2: \"b.txt\" is not name=value"},
        DamagedRecord{"NotANumber", kHead + WithField("targetX=0.3127", "targetX=0,3127"),
                      "2: targetX: not a number of 0 or more"},
        DamagedRecord{"NotFinite", kHead + WithField("targetX=0.3127", "targetX=inf"),
                      "2: targetX: not a number of 0 or more"},
        DamagedRecord{"NegativePages", kHead + WithField("pagesWritten=12", "pagesWritten=-1"),
                      "2: pagesWritten: not a whole number of 0 or more"},
        DamagedRecord{"NotYesOrNo", kHead + WithField("completed=yes", "completed=true"),
                      "2: completed: neither yes nor no"},
        DamagedRecord{"BrokenEscape", kHead + WithField("m.csv", "m%4.csv"),
                      "2: measurementFile: a broken %-escape (only %25, %09, %0D and %0A are written)"}));

TEST_F(WallTest, CalibrationRecordReadsWindowsLineEnds) {
  // The entry's only newline is its last character, right behind completed=yes. A carriage return
  // left on the line would turn the value into neither yes nor no. The extra line end adds a blank
  // line, which must not count as an entry.
  WriteBytes(kRecord, "wallctl calibration record 1\r\n" + WithField("\n", "\r\n") + "\r\n");
  const auto entries = wallctl::ReadCalibrationRecord(kRecord);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].targetLuminance, 832.25);
  EXPECT_TRUE(entries[0].completed);
}

TEST_F(WallTest, LatestBackupIsTheNewestDatedOne) {
  std::filesystem::create_directory("backups");
  // Plain name order would pick wrongly here: '-' sorts before '.', so "150405-2.txt" comes before
  // "150405.txt" although it is the later backup of that second. The 2026 file shows that the date
  // outweighs a higher suffix, and month 13 that the date must be a real one.
  for (const char* name : {"before-calibration-2027-01-02-150405.txt", "before-calibration-2027-01-02-150405-2.txt",
                           "before-calibration-2026-12-31-235959-9.txt", "FlashDataFiles.txt",
                           // not dated backups: a leftover of a killed run, other names
                           "before-calibration-2027-01-02-150406.txt.abcdefgh.new",
                           "before-calibration-2027-13-02.txt", "before-calibration-2027-01-02-150405-1.txt"}) {
    WriteBytes("backups/" + std::string(name), "x");
  }
  // This name carries the latest time of all, but it belongs to a folder, so it must be passed
  // over.
  std::filesystem::create_directory("backups/before-calibration-2027-01-02-160000.txt");
  // The returned path is joined with the platform's separator, so the expected text is built with
  // it too.
  const std::string separator(1, std::filesystem::path::preferred_separator);
  EXPECT_EQ(wallctl::LatestBackup("backups"), "backups" + separator + "before-calibration-2027-01-02-150405-2.txt");

  std::filesystem::create_directory("empty");
  EXPECT_EQ(FailureOf([] { wallctl::LatestBackup("empty"); }),
            "there is no dated backup (before-calibration-*.txt) in the folder empty; calibrate makes one before it "
            "writes");
  // Only this part of the message is compared; whatever else it holds is left open.
  EXPECT_NE(FailureOf([] { wallctl::LatestBackup("missing"); }).find("the backups' folder missing cannot be read"),
            std::string::npos);
}

}  // namespace
}  // namespace walltest
