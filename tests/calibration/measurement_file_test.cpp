// Measurement files: what the CSV writer puts down and both readers take
// back, and every kind of refused input with the line it is on.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/files/MeasurementFile.h"
#include "platform/Files.h"
#include "tests/support/WallFixture.h"

namespace {

using calibration::Xyz;
using measurements::MeasurementRead;
using measurements::Measurements;
using measurements::Wall;

// Indexed by the pattern number that ValueOf takes. WallOf fills its readings in the same order,
// so a change here must be made there too.
constexpr const char* kPatternNames[] = {"white", "red", "green", "blue"};

// Values that differ in every slot, with fractions that need all their digits.
Xyz ValueOf(int cabinet, int module, int pattern) {
  // Module and pattern together stay below 1000 (at most 230 + 3), so no two readings share a
  // base. Cabinet 1, module 23, blue gives 1000 + 230 + 3 = 1233.
  const double base = 1000.0 * cabinet + 10.0 * module + pattern;
  return {base + 0.1, base + 1.0 / 3.0, base + 2e-7};
}

// Modules are put down cabinet by cabinet and then by module number, the order the writer insists
// on. Module m of cabinet c is at index c * 24 + m.
Measurements WallOf(int cabinets) {
  Measurements m;
  m.wall = {cabinets};
  for (int c = 0; c < cabinets; ++c) {
    for (int module = 0; module < measurements::kModulesPerCabinet; ++module) {
      measurements::ModuleMeasurement mm;
      mm.id = {c, module};
      mm.readings = {ValueOf(c, module, 0), ValueOf(c, module, 1), ValueOf(c, module, 2), ValueOf(c, module, 3)};
      m.modules.push_back(mm);
    }
  }
  return m;
}

// Read in binary so that CR LF is seen as it lies on the disk. A file that cannot be opened gives
// an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary keeps the line ends as the test wrote them. The temporary stream closes at the end of the
// statement, so the file is complete before the next call reads it.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The lines of a text, each ended by `end`; a last line without it is kept.
std::vector<std::string> Lines(const std::string& text, std::string_view end = "\n") {
  std::vector<std::string> lines;
  // Empty lines are kept, but an end at the very end of the text adds none: "a\n\nb\n" gives "a",
  // "" and "b".
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t next = text.find(end, at);
    lines.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next == std::string::npos ? text.size() : next + end.size();
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// LittleCMS keeps ten significant digits of a CGATS number; CSV keeps all.
void ExpectSame(const Measurements& expected, const Measurements& actual, double relative = 0) {
  // ASSERT leaves this helper when the sizes differ, which keeps the indexing below in range. The
  // calling test goes on.
  ASSERT_EQ(actual.modules.size(), expected.modules.size());
  for (std::size_t i = 0; i < expected.modules.size(); ++i) {
    const auto& e = expected.modules[i];
    const auto& a = actual.modules[i];
    EXPECT_EQ(a.id, e.id);
    for (auto reading : {&calibration::Readings::white, &calibration::Readings::red, &calibration::Readings::green,
                         &calibration::Readings::blue}) {
      // With the default relative of 0 the tolerance is 0, so the values must be equal to the last
      // bit. With 1e-9 a reading of 1233 may be off by about 0.0000012.
      EXPECT_NEAR((a.readings.*reading).X, (e.readings.*reading).X, relative * (e.readings.*reading).X) << i;
      EXPECT_NEAR((a.readings.*reading).Y, (e.readings.*reading).Y, relative * (e.readings.*reading).Y) << i;
      EXPECT_NEAR((a.readings.*reading).Z, (e.readings.*reading).Z, relative * (e.readings.*reading).Z) << i;
    }
  }
}

// The wall as CGATS text, rows in wall order or reversed: row r on line 9 + r.
std::string CgatsOf(int cabinets, bool reversed = false) {
  std::vector<std::string> rows;
  for (int c = 0; c < cabinets; ++c) {
    for (int m = 0; m < measurements::kModulesPerCabinet; ++m) {
      for (int p = 0; p < 4; ++p) {
        const Xyz v = ValueOf(c, m, p);
        std::ostringstream row;
        // Seventeen significant digits are enough to bring a double back exactly, so a loss of
        // digits comes from the reading side.
        row.precision(17);
        row << '"' << c << '-' << m << '-' << kPatternNames[p] << "\" " << v.X << ' ' << v.Y << ' ' << v.Z;
        rows.push_back(row.str());
      }
    }
  }
  if (reversed) std::reverse(rows.begin(), rows.end());
  std::vector<std::string> lines = {"CGATS.17",
                                    "ORIGINATOR \"wall test\"",
                                    "NUMBER_OF_FIELDS 4",
                                    "BEGIN_DATA_FORMAT",
                                    "SAMPLE_NAME XYZ_X XYZ_Y XYZ_Z",
                                    "END_DATA_FORMAT",
                                    "NUMBER_OF_SETS " + std::to_string(rows.size()),
                                    "BEGIN_DATA"};
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.push_back("END_DATA");
  return Joined(lines);
}

class MeasurementFile : public walltest::WallTest {};

TEST_F(MeasurementFile, CsvWrittenInWallOrderReadsBackExactly) {
  const Measurements wall = WallOf(2);

  ASSERT_EQ(measurements::WriteMeasurementCsv("wall.csv", wall), "");

  // Lines end as the system's text files do (CR LF on Windows).
  const std::string text = Slurp("wall.csv");
  EXPECT_TRUE(text.ends_with(platform::kLineEnd));
  const std::vector<std::string> lines = Lines(text, platform::kLineEnd);
  // One header line and 2 cabinets * 24 modules * 4 patterns make 193 lines.
  ASSERT_EQ(lines.size(), 1u + 2 * 24 * 4);
  EXPECT_EQ(lines[0], "cabinet,module,pattern,X,Y,Z");
  EXPECT_EQ(lines[1], "0,0,white,0.1,0.3333333333333333,2e-07");
  EXPECT_EQ(lines[2], "0,0,red,1.1,1.3333333333333333,1.0000002");
  // Line index 192 is row 191: 96 rows of cabinet 0, then 23 * 4 rows of cabinet 1, then blue as
  // pattern 3. The text has just the digits needed to read the same double back.
  EXPECT_EQ(lines[192], "1,23,blue,1233.1,1233.3333333333333,1233.0000002");
  const MeasurementRead read = measurements::ReadMeasurementFile("wall.csv", {2});
  ASSERT_TRUE(read.ok()) << read.error;
  ExpectSame(wall, read.measurements);
}

TEST_F(MeasurementFile, CsvRowsInAnyOrderWithWindowsLineEnds) {
  const Measurements wall = WallOf(1);
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", wall), "");
  std::vector<std::string> lines = Lines(Slurp("w.csv"), platform::kLineEnd);
  // The header stays first; the data rows alone are turned round, so the reader has to place them
  // by their cabinet, module and pattern.
  std::reverse(lines.begin() + 1, lines.end());
  // Three departures from the writer's file at once: a UTF-8 mark in front, CR LF ends on
  // whichever system runs the test, and the extension in capitals.
  Put("w.CSV", "\xEF\xBB\xBF" + Joined(lines, "\r\n"));

  const MeasurementRead read = measurements::ReadMeasurementFile("w.CSV", {1});

  ASSERT_TRUE(read.ok()) << read.error;
  ExpectSame(wall, read.measurements);
}

TEST_F(MeasurementFile, CgatsReadThroughLittleCms) {
  std::string text = CgatsOf(2, true);
  // Comments and fields of the instrument's own are passed over.
  text.replace(text.find("NUMBER_OF_FIELDS 4"), 18, "# taken by a test\nNUMBER_OF_FIELDS 5");
  // The extra column goes in front of the name and shifts the others by one, so fields must be
  // found by their names and not by position.
  text.replace(text.find("SAMPLE_NAME XYZ_X"), 17, "SAMPLE_ID SAMPLE_NAME XYZ_X");
  // Finds the lines that begin with a quote, which are the data rows; the quote on the ORIGINATOR
  // line is not at its start. Each gets a value for the added SAMPLE_ID, and the search moves on
  // past the insertion.
  for (std::size_t at = text.find("\n\""); at != std::string::npos; at = text.find("\n\"", at + 2)) {
    text.insert(at + 1, "7 ");
  }
  Put("wall.cgats", text);

  const MeasurementRead read = measurements::ReadMeasurementFile("wall.cgats", {2});

  ASSERT_TRUE(read.ok()) << read.error;
  ExpectSame(WallOf(2), read.measurements, 1e-9);
}

// A file made from the writer's output with one line changed (or dropped
// when `text` is null); line n of the result holds what the row names.
struct RefusedRow {
  // Becomes part of the test's name through walltest::RowName.
  const char* name;
  // Counted from 1, as in the error messages. It is the line to change, and the line named in the
  // error can be another one.
  int line;
  const char* text;
  // The whole message, compared word for word, with the file name that the test uses.
  const char* error;
};

// The lines with the row's change made, as a file at `path`.
void PutChanged(const std::string& path, std::vector<std::string> lines, const RefusedRow& row) {
  // Lines count from 1 and the vector from 0. The lines are a copy, so the change does not reach
  // the caller's.
  const auto at = lines.begin() + row.line - 1;
  if (row.text == nullptr) {
    lines.erase(at);
  } else {
    *at = row.text;
  }
  // Written with plain LF, whatever ends the original had.
  Put(path, Joined(lines));
}

void ExpectRefused(const std::string& path, const RefusedRow& row) {
  const MeasurementRead read = measurements::ReadMeasurementFile(path, {1});
  EXPECT_FALSE(read.ok());
  EXPECT_EQ(read.error, row.error);
  // A refused file must hand back no modules, not even the rows that were read before the fault.
  EXPECT_TRUE(read.measurements.modules.empty());
}

class RefusedCsv : public walltest::WallTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedCsv, NamesTheLineAndReadsNothing) {
  // Starts from a file the reader accepts, so the changed line is the one cause of the refusal.
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", WallOf(1)), "");
  PutChanged("w.csv", Lines(Slurp("w.csv"), platform::kLineEnd), GetParam());
  ExpectRefused("w.csv", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    MeasurementFile, RefusedCsv,
    ::testing::Values(
        RefusedRow{"header", 1, "cabinet,module,pattern,X,Y",
                   "w.csv:1: the header must be 'cabinet,module,pattern,X,Y,Z' or "
                   "'cabinet,module,pattern,X,Y,Z,gainRed,gainGreen,gainBlue'"},
        RefusedRow{"too_few_fields", 5, "0,0,blue,1,2", "w.csv:5: 5 fields where the header has 6"},
        RefusedRow{"too_many_fields", 5, "0,0,blue,1,2,3,4", "w.csv:5: 7 fields where the header has 6"},
        RefusedRow{"cabinet_not_on_the_wall", 6, "1,1,white,1,2,3", "w.csv:6: unknown cabinet '1' (the wall has 0..0)"},
        RefusedRow{"cabinet_not_a_number", 6, "one,1,white,1,2,3", "w.csv:6: unknown cabinet 'one' (the wall has 0..0)"},
        RefusedRow{"module_24", 7, "0,24,red,1,2,3", "w.csv:7: unknown module '24' (a cabinet has 0..23)"},
        RefusedRow{"pattern", 8, "0,1,cyan,1,2,3", "w.csv:8: unknown pattern 'cyan' (white, red, green or blue)"},
        RefusedRow{"negative", 9, "0,1,blue,1,-0.5,3", "w.csv:9: '-0.5' is not a finite non-negative number"},
        RefusedRow{"not_a_number", 9, "0,1,blue,1,2,nan", "w.csv:9: 'nan' is not a finite non-negative number"},
        RefusedRow{"infinite", 9, "0,1,blue,inf,2,3", "w.csv:9: 'inf' is not a finite non-negative number"},
        RefusedRow{"too_large", 9, "0,1,blue,1e400,2,3", "w.csv:9: '1e400' is not a finite non-negative number"},
        RefusedRow{"sum_overflows", 9, "0,1,blue,1e308,1.7e308,3", "w.csv:9: the reading is too large to work with (X + 15Y + 3Z overflows)"},
        RefusedRow{"trailing_text", 9, "0,1,blue,1,2.5cd,3", "w.csv:9: '2.5cd' is not a finite non-negative number"},
        RefusedRow{"empty_value", 9, "0,1,blue,1,,3", "w.csv:9: '' is not a finite non-negative number"},
        RefusedRow{"one_field", 9, "0", "w.csv:9: 1 field where the header has 6"},
        RefusedRow{"semicolons", 1, "cabinet;module;pattern;X;Y;Z",
                   "w.csv:1: the header must be 'cabinet,module,pattern,X,Y,Z' or "
                   "'cabinet,module,pattern,X,Y,Z,gainRed,gainGreen,gainBlue' (fields separated by ';': save the "
                   "file with ',' between fields and '.' in numbers)"},
        RefusedRow{"decimal_comma", 9, "0,1,blue,1,\"2,5\",3",
                   "w.csv:9: '2,5' is not a finite non-negative number (a decimal comma: write numbers with a decimal "
                   "point, e.g. 2.5)"},
        RefusedRow{"quote_not_closed", 9, "0,1,blue,1,\"2,3", "w.csv:9: a quoted field is not closed"},
        RefusedRow{"text_after_quote", 9, "0,1,\"blue\"x,1,2,3", "w.csv:9: text after a quoted field"},
        RefusedRow{"duplicate", 10, "0,0,white,1,2,3",
                   "w.csv:10: second white reading of cabinet 0 module 0 (the first is on line 2)"},
        RefusedRow{"missing_reading", 97, nullptr, "w.csv:96: the file ends without the blue reading of cabinet 0 module 23"},
        RefusedRow{"trailing_separators", 2, "0,0,white,1,2,3,,,", "w.csv:2: 9 fields where the header has 6"}),
    walltest::RowName);

// What spreadsheets and instrument programs write: quoted fields, spaces
// around separators, "White", blank lines between rows and at the end.
TEST_F(MeasurementFile, CsvAsSpreadsheetsWriteIt) {
  const Measurements wall = WallOf(1);
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", wall), "");
  std::vector<std::string> lines = Lines(Slurp("w.csv"), platform::kLineEnd);
  // The header is matched with quotes, spaces and a tab around the names taken away.
  lines[0] = "\"cabinet\", \"module\" ,pattern , X,Y,\tZ";
  // The values are the ones the writer put there, dressed differently, so the untouched wall
  // remains the expected result.
  lines[1] = "\"0\", 0 , \"White\" ,0.1,\"0.3333333333333333\",  2e-07  ";
  lines[2] = "0,0,RED,1.1,1.3333333333333333,1.0000002";
  // Two kinds of blank line between rows, an empty one and one of spaces. The second insertion
  // point counts the line added by the first.
  lines.insert(lines.begin() + 3, "");
  lines.insert(lines.begin() + 4, "  ");
  Put("w.csv", Joined(lines) + "\n\n");

  const MeasurementRead read = measurements::ReadMeasurementFile("w.csv", {1});

  ASSERT_TRUE(read.ok()) << read.error;
  ExpectSame(wall, read.measurements);
}

// UTF-16 ("Unicode" in Windows programs), with its mark or without.
TEST_F(MeasurementFile, Utf16IsRefusedWithTheCause) {
  const std::string expected = ": the file is UTF-16 text (saved as \"Unicode\"); save it as UTF-8 or ASCII text";
  // The two extensions go to the two readers, CSV and CGATS, and both must give the same reason.
  for (const char* name : {"w.csv", "w.txt"}) {
    // The length is spelled out because the text contains zero bytes, at which a plain string
    // literal would end. The literal is split after \xFE, since the c that follows would otherwise
    // be read as another hex digit.
    Put(name, std::string("\xFF\xFE" "c\0a\0", 6));
    EXPECT_EQ(measurements::ReadMeasurementFile(name, {1}).error, std::string(name) + ":1" + expected);
    // The same encoding without a mark: three letters, each followed by a zero byte.
    Put(name, std::string("c\0a\0b\0", 6));
    EXPECT_EQ(measurements::ReadMeasurementFile(name, {1}).error, std::string(name) + ":1" + expected);
  }
}

TEST_F(MeasurementFile, CsvWithoutRowsCountsWhatIsMissing) {
  Put("w.csv", "cabinet,module,pattern,X,Y,Z\n");
  EXPECT_EQ(measurements::ReadMeasurementFile("w.csv", {2}).error,
            "w.csv:1: the file ends without the white reading of cabinet 0 module 0 (and 191 more readings)");
}

class RefusedCgats : public walltest::WallTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedCgats, NamesTheLineAndReadsNothing) {
  PutChanged("w.txt", Lines(CgatsOf(1)), GetParam());
  ExpectRefused("w.txt", GetParam());
}

// Rows start on line 9: row r (module r / 4, pattern r % 4) on line 9 + r.
INSTANTIATE_TEST_SUITE_P(
    MeasurementFile, RefusedCgats,
    ::testing::Values(
        RefusedRow{"no_xyz_z", 5, "SAMPLE_NAME XYZ_X XYZ_Y RGB_B", "w.txt:1: no field XYZ_Z"},
        RefusedRow{"no_sample_name", 5, "SAMPLE_ID XYZ_X XYZ_Y XYZ_Z", "w.txt:1: no field SAMPLE_NAME"},
        RefusedRow{"name_not_three_parts", 12, "\"0-0\" 1 2 3",
                   "w.txt:12: sample name '0-0' is not \"CABINET-MODULE-PATTERN\" (quoted)"},
        RefusedRow{"cabinet_not_on_the_wall", 12, "\"3-0-blue\" 1 2 3", "w.txt:12: unknown cabinet '3' (the wall has 0..0)"},
        RefusedRow{"pattern", 12, "\"0-0-amber\" 1 2 3",
                   "w.txt:12: unknown pattern 'amber' (white, red, green or blue)"},
        RefusedRow{"negative", 12, "\"0-0-blue\" 1 -2 3", "w.txt:12: '-2' is not a finite non-negative number"},
        RefusedRow{"not_a_number", 12, "\"0-0-blue\" 1 2 nan", "w.txt:12: 'nan' is not a finite non-negative number"},
        RefusedRow{"duplicate", 13, "\"0-0-red\" 1 2 3",
                   "w.txt:13: second red reading of cabinet 0 module 0 (the first is on line 10)"},
        RefusedRow{"unquoted_name", 12, "0-0-blue 1 2 3", "w.txt:12: sample name 0-0-blue must be quoted: \"0-0-blue\""},
        RefusedRow{"value_missing", 12, "\"0-0-blue\" 1 2", "w.txt:12: 3 values where the data format names 4 fields"},
        RefusedRow{"value_too_many", 12, "\"0-0-blue\" 1 2 3 4", "w.txt:12: 5 values where the data format names 4 fields"},
        RefusedRow{"quote_not_closed", 12, "\"0-0-blue 1 2 3", "w.txt:12: the quote of \"0-0-blue 1 2 3 is not closed"},
        RefusedRow{"fewer_rows_than_sets", 104, nullptr, "w.txt:105: Count mismatch. NUMBER_OF_SETS was 96, found 95"},
        RefusedRow{"include", 2, ".INCLUDE \"other.txt\"", "w.txt:2: a measurement file must not include other files"}),
    walltest::RowName);

TEST_F(MeasurementFile, CgatsWithoutAReadingNamesIt) {
  std::vector<std::string> lines = Lines(CgatsOf(1));
  lines.erase(lines.begin() + 9);
  // The count has to agree with the 95 rows left. Otherwise the file is refused for its set count
  // and the missing reading is not what gets reported.
  lines[6] = "NUMBER_OF_SETS 95";
  Put("w.txt", Joined(lines));

  // With one row gone the file has 104 lines, and the error names the last of them.
  EXPECT_EQ(measurements::ReadMeasurementFile("w.txt", {1}).error,
            "w.txt:104: the file ends without the red reading of cabinet 0 module 0");
}

TEST_F(MeasurementFile, CgatsSyntaxErrorsKeepLittleCmsLine) {
  std::vector<std::string> lines = Lines(CgatsOf(1));
  lines[11] = "\"0-0-blue 1 2 3";  // the quote never closes
  Put("w.txt", Joined(lines));

  const std::string error = measurements::ReadMeasurementFile("w.txt", {1}).error;

  // Just the start is compared, as the point here is the line number and not the wording after it.
  EXPECT_EQ(error.rfind("w.txt:12: ", 0), 0u) << error;
}

// The lines joined with each of the ends in turn: LF, CR LF, a bare CR, or
// the three mixed.
std::string JoinedWith(const std::vector<std::string>& lines, const std::vector<const char*>& ends) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
  return text;
}

// A file's lines are counted as it ends them, whether the reader or
// LittleCMS finds the fault: a bad row, a syntax error, a missing reading.
TEST_F(MeasurementFile, LinesCountedAsTheFileEndsThem) {
  // In the mixed set a bare CR is followed by the next line's text, so it cannot join a later LF
  // into a CR LF by accident. This holds as long as none of the lines is empty.
  const std::vector<std::vector<const char*>> endings = {{"\n"}, {"\r\n"}, {"\r"}, {"\n", "\r", "\r\n"}};
  for (const auto& ends : endings) {
    // Names the case in failure messages. A set that starts with CR is CR LF if a second character
    // follows; for a bare CR that character is the string's closing zero.
    const std::string name = std::string("ends ") + (ends.size() > 1 ? "mixed" : ends[0][0] == '\r' ? ends[0][1] ? "CR LF" : "CR" : "LF");
    std::vector<std::string> lines = Lines(CgatsOf(1));
    lines[29] = "\"0-0-amber\" 1 2 3";
    Put("bad-row.txt", JoinedWith(lines, ends));
    EXPECT_EQ(measurements::ReadMeasurementFile("bad-row.txt", {1}).error,
              "bad-row.txt:30: unknown pattern 'amber' (white, red, green or blue)")
        << name;

    lines = Lines(CgatsOf(1));
    lines[29] = "\"0-0-blue 1 2 3";  // the quote never closes
    Put("syntax.txt", JoinedWith(lines, ends));
    const std::string error = measurements::ReadMeasurementFile("syntax.txt", {1}).error;
    EXPECT_EQ(error.rfind("syntax.txt:30: ", 0), 0u) << name << ": " << error;

    lines = Lines(CgatsOf(1));
    lines.erase(lines.begin() + 9);
    // Keeps the set count equal to the rows left, so that the missing reading is what the reader
    // reports.
    lines[6] = "NUMBER_OF_SETS 95";
    Put("missing.txt", JoinedWith(lines, ends));
    EXPECT_EQ(measurements::ReadMeasurementFile("missing.txt", {1}).error,
              "missing.txt:104: the file ends without the red reading of cabinet 0 module 0")
        << name;

    // The CSV reader counts lines too, so it gets the same four endings. The file is split by the
    // system's line end and then joined again with the ends under test.
    ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", WallOf(1)), "");
    lines = Lines(Slurp("w.csv"), platform::kLineEnd);
    lines[29] = "0,1,cyan,1,2,3";
    Put("w.csv", JoinedWith(lines, ends));
    EXPECT_EQ(measurements::ReadMeasurementFile("w.csv", {1}).error,
              "w.csv:30: unknown pattern 'cyan' (white, red, green or blue)")
        << name;
  }
}

TEST_F(MeasurementFile, UnquotedNamesAreRefused) {
  std::vector<std::string> lines = Lines(CgatsOf(1));
  lines[8] = "0-0-white 1 2 3";
  Put("w.txt", Joined(lines));

  EXPECT_EQ(measurements::ReadMeasurementFile("w.txt", {1}).error,
            "w.txt:9: sample name 0-0-white must be quoted: \"0-0-white\"");
}

// Programs on Windows start UTF-8 text with a mark; the lines still count from it.
TEST_F(MeasurementFile, CgatsWithUtf8MarkIsRead) {
  // The mark is three bytes in front of CGATS.17 on the first line. The .ti3 extension also leads
  // to the CGATS reader.
  Put("bom.ti3", "\xEF\xBB\xBF" + CgatsOf(1));
  const MeasurementRead read = measurements::ReadMeasurementFile("bom.ti3", {1});
  ASSERT_TRUE(read.ok()) << read.error;
  ExpectSame(WallOf(1), read.measurements, 1e-9);

  std::vector<std::string> lines = Lines(CgatsOf(1));
  lines[29] = "\"0-0-amber\" 1 2 3";
  Put("bom.ti3", "\xEF\xBB\xBF" + Joined(lines));
  EXPECT_EQ(measurements::ReadMeasurementFile("bom.ti3", {1}).error,
            "bom.ti3:30: unknown pattern 'amber' (white, red, green or blue)");
}

TEST_F(MeasurementFile, UnreadableFilesAreRefused) {
  EXPECT_EQ(measurements::ReadMeasurementFile("none.csv", {1}).error, "none.csv: cannot be read");
  EXPECT_EQ(measurements::ReadMeasurementFile("none.txt", {1}).error, "none.txt: cannot be read");
  Put("empty.txt", "");
  EXPECT_EQ(measurements::ReadMeasurementFile("empty.txt", {1}).error, "empty.txt:1: not a CGATS file");
  // The file is sound, so the wall of no cabinets is what gets refused, and the message names no
  // line.
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", WallOf(1)), "");
  EXPECT_EQ(measurements::ReadMeasurementFile("w.csv", {0}).error, "w.csv: the wall has no cabinets");
}

// Nothing reaches the file unless the whole wall is there and sound: an
// earlier file stays as it was.
TEST_F(MeasurementFile, WriterRefusesBeforeTheFirstByte) {
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", WallOf(1)), "");
  // Kept byte for byte, to compare with the file after all the refused writes.
  const std::string before = Slurp("w.csv");

  Measurements incomplete = WallOf(2);
  // One module short: 2 * 24 - 1 = 47.
  incomplete.modules.pop_back();
  Measurements negative = WallOf(1);
  negative.modules[5].readings.green.Y = -1;
  Measurements unordered = WallOf(1);
  // Module 1 now stands where module 0 belongs, so the error names module 1, the first one found
  // out of place.
  std::swap(unordered.modules[0], unordered.modules[1]);

  EXPECT_EQ(measurements::WriteMeasurementCsv("w.csv", incomplete), "w.csv: 47 modules where the wall has 48");
  EXPECT_EQ(measurements::WriteMeasurementCsv("w.csv", negative),
            "w.csv: the green reading of cabinet 0 module 5 is not a finite non-negative XYZ");
  EXPECT_EQ(measurements::WriteMeasurementCsv("w.csv", unordered), "w.csv: modules out of order at cabinet 0 module 1");
  // The system's own reason follows, in the system's words.
  const std::string refused = measurements::WriteMeasurementCsv("missing/w.csv", WallOf(1));
  EXPECT_EQ(refused.rfind("missing/w.csv: cannot be written: ", 0), 0u) << refused;
  // The three refused writes to this path must not have emptied or shortened the file.
  EXPECT_EQ(Slurp("w.csv"), before);
}

// Gains that differ per module, as a wall part way through calibration holds.
Measurements WithGains(Measurements m) {
  for (measurements::ModuleMeasurement& module : m.modules) {
    // No two modules share a triple: red and blue follow the module, green the cabinet. All stay
    // within 0..127; cabinet 1 module 23 gets 104, 101 and 23.
    module.takenAt = calibration::Gains{127 - module.id.module, 100 + module.id.cabinet, module.id.module};
  }
  return m;
}

void ExpectSameGains(const Measurements& expected, const Measurements& actual) {
  ASSERT_EQ(actual.modules.size(), expected.modules.size());
  for (std::size_t i = 0; i < expected.modules.size(); ++i) {
    // The gains are optional, and two modules without gains compare as equal.
    EXPECT_EQ(actual.modules[i].takenAt, expected.modules[i].takenAt) << i;
  }
}

TEST_F(MeasurementFile, GainsTheReadingsWereTakenAtGoInBothFormats) {
  const Measurements wall = WithGains(WallOf(2));
  ASSERT_EQ(measurements::WriteMeasurementCsv("wall.csv", wall), "");
  const std::vector<std::string> lines = Lines(Slurp("wall.csv"), platform::kLineEnd);
  EXPECT_EQ(lines[0], "cabinet,module,pattern,X,Y,Z,gainRed,gainGreen,gainBlue");
  EXPECT_EQ(lines[1], "0,0,white,0.1,0.3333333333333333,2e-07,127,100,0");
  EXPECT_EQ(lines[192], "1,23,blue,1233.1,1233.3333333333333,1233.0000002,104,101,23");
  const MeasurementRead csv = measurements::ReadMeasurementFile("wall.csv", {2});
  ASSERT_TRUE(csv.ok()) << csv.error;
  ExpectSame(wall, csv.measurements);
  ExpectSameGains(wall, csv.measurements);

  std::string text = CgatsOf(2);
  // Three gain columns on top of the four fields make seven. The count, the names and the values
  // in each row must be changed together, or the file is refused before its gains are looked at.
  text.replace(text.find("NUMBER_OF_FIELDS 4"), 18, "NUMBER_OF_FIELDS 7");
  text.replace(text.find("XYZ_Z"), 5, "XYZ_Z GAIN_RED GAIN_GREEN GAIN_BLUE");
  std::vector<std::string> rows = Lines(text);
  for (std::size_t r = 0; r < 2 * 24 * 4; ++r) {
    // Four rows belong to one module, so r / 4 finds it: rows 0 to 3 repeat the gains of module 0.
    // The reader refuses rows of one module that disagree.
    const calibration::Gains& g = *wall.modules[r / 4].takenAt;
    rows[8 + r] += " " + std::to_string(g.red) + " " + std::to_string(g.green) + " " + std::to_string(g.blue);
  }
  Put("wall.txt", Joined(rows));
  const MeasurementRead cgats = measurements::ReadMeasurementFile("wall.txt", {2});
  ASSERT_TRUE(cgats.ok()) << cgats.error;
  ExpectSameGains(wall, cgats.measurements);

  Measurements beyond = wall;
  // One above the largest gain of 127. The change is made in a copy, and the writer must refuse it
  // as it refuses a bad reading.
  beyond.modules[2].takenAt->blue = 128;
  EXPECT_EQ(measurements::WriteMeasurementCsv("wall.csv", beyond), "wall.csv: the gains of cabinet 0 module 2 are outside 0..127");
}

// An outside instrument's file says nothing of the gains; nor does one
// written from modules of which some lack them.
TEST_F(MeasurementFile, GainsStayUnknownWhereTheFileHasNone) {
  Measurements partly = WithGains(WallOf(1));
  // A single module without gains is enough for the writer to leave out the three columns for the
  // whole file.
  partly.modules[3].takenAt.reset();
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", partly), "");
  EXPECT_EQ(Lines(Slurp("w.csv"), platform::kLineEnd)[0], "cabinet,module,pattern,X,Y,Z");
  Put("w.txt", CgatsOf(1));
  for (const char* path : {"w.csv", "w.txt"}) {
    const MeasurementRead read = measurements::ReadMeasurementFile(path, {1});
    ASSERT_TRUE(read.ok()) << read.error;
    // That includes the 23 modules whose gains were known before writing: the file could not carry
    // them.
    for (const auto& module : read.measurements.modules) EXPECT_FALSE(module.takenAt.has_value());
  }
}

class RefusedGains : public walltest::WallTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedGains, NamesTheLineAndReadsNothing) {
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", WithGains(WallOf(1))), "");
  PutChanged("w.csv", Lines(Slurp("w.csv"), platform::kLineEnd), GetParam());
  ExpectRefused("w.csv", GetParam());
}

// Module 0 of cabinet 0 is on lines 2 to 5, taken at 127,100,0.
INSTANTIATE_TEST_SUITE_P(
    MeasurementFile, RefusedGains,
    ::testing::Values(
        RefusedRow{"gains_missing_from_a_row", 3, "0,0,red,1,2,3", "w.csv:3: 6 fields where the header has 9"},
        RefusedRow{"gain_above_127", 3, "0,0,red,1,2,3,128,100,0",
                   "w.csv:3: gains '128,100,0' are not three whole numbers in 0..127"},
        RefusedRow{"gain_negative", 3, "0,0,red,1,2,3,127,-1,0",
                   "w.csv:3: gains '127,-1,0' are not three whole numbers in 0..127"},
        RefusedRow{"gain_a_fraction", 3, "0,0,red,1,2,3,127,99.5,0",
                   "w.csv:3: gains '127,99.5,0' are not three whole numbers in 0..127"},
        RefusedRow{"gain_empty", 4, "0,0,green,1,2,3,127,100,",
                   "w.csv:4: gains '127,100,' are not three whole numbers in 0..127"},
        RefusedRow{"rows_of_a_module_disagree", 5, "0,0,blue,1,2,3,127,100,1",
                   "w.csv:5: gains 127,100,1 of cabinet 0 module 0 differ from 127,100,0 on line 2"}),
    walltest::RowName);

TEST_F(MeasurementFile, CgatsGainsComeAsAllThreeFields) {
  std::string text = CgatsOf(1);
  text.replace(text.find("NUMBER_OF_FIELDS 4"), 18, "NUMBER_OF_FIELDS 5");
  text.replace(text.find("XYZ_Z"), 5, "XYZ_Z GAIN_RED");
  std::vector<std::string> rows = Lines(text);
  // Each row gets a value for the one added column, so the number of values is right and the
  // incomplete set of gain fields is the sole fault.
  for (std::size_t r = 0; r < 24 * 4; ++r) rows[8 + r] += " 127";
  Put("w.txt", Joined(rows));
  EXPECT_EQ(measurements::ReadMeasurementFile("w.txt", {1}).error,
            "w.txt:1: the gains need all three fields GAIN_RED, GAIN_GREEN and GAIN_BLUE");
}

// Cabinets left out need no rows, and rows of them, sound or not, are passed
// over: a cabinet that did not answer leaves whatever the instrument wrote.
TEST_F(MeasurementFile, CabinetsLeftOutNeedNoRows) {
  Measurements three = WithGains(WallOf(3));
  ASSERT_EQ(measurements::WriteMeasurementCsv("all.csv", three), "");
  std::vector<std::string> lines = Lines(Slurp("all.csv"), platform::kLineEnd);
  // Index 1 + 96 + 5 skips the header and cabinet 0 and lands on row 5 of cabinet 1, module 1 red.
  // Its values and gains would be refused on a cabinet that is read.
  lines[1 + 24 * 4 + 5] = "1,1,red,oops,-1,,999,0,0";
  Put("w.csv", Joined(lines));
  // Three cabinets, of which cabinet 1 is left out. The others keep their numbers 0 and 2.
  const Wall wall{3, {1}};

  const MeasurementRead read = measurements::ReadMeasurementFile("w.csv", wall);

  ASSERT_TRUE(read.ok()) << read.error;
  Measurements expected = three;
  // Takes out modules 24 to 47, the whole of cabinet 1, so that cabinet 2 follows cabinet 0
  // directly.
  expected.modules.erase(expected.modules.begin() + 24, expected.modules.begin() + 48);
  ExpectSame(expected, read.measurements);
  ExpectSameGains(expected, read.measurements);

  // Written back, the file holds the cabinets read and reads back the same.
  expected.wall = wall;
  // The writer accepts the gap in the cabinet numbers because the wall just assigned names cabinet
  // 1 as left out. Without that it would expect 72 modules.
  ASSERT_EQ(measurements::WriteMeasurementCsv("part.csv", expected), "");
  EXPECT_EQ(Lines(Slurp("part.csv"), platform::kLineEnd).size(), 1u + 2 * 24 * 4);
  const MeasurementRead again = measurements::ReadMeasurementFile("part.csv", wall);
  ASSERT_TRUE(again.ok()) << again.error;
  ExpectSame(expected, again.measurements);

  // Without cabinet 1 left out the file is short of it.
  EXPECT_EQ(measurements::ReadMeasurementFile("part.csv", {3}).error,
            "part.csv:193: the file ends without the white reading of cabinet 1 module 0 (and 95 more readings)");
  EXPECT_EQ(measurements::WriteMeasurementCsv("w.csv", {{3}, expected.modules}),
            "w.csv: 48 modules where the wall has 72");
}

TEST_F(MeasurementFile, WallsLeavingOutWhatIsNotThereAreRefused) {
  ASSERT_EQ(measurements::WriteMeasurementCsv("w.csv", WallOf(1)), "");
  // Two cabinets are numbered 0 and 1, so 2 is the first that cannot be left out. The file is
  // sound, and the message names no line because the fault is in the wall.
  EXPECT_EQ(measurements::ReadMeasurementFile("w.csv", {2, {2}}).error,
            "w.csv: cabinet 2 is left out but the wall has 0..1");
  EXPECT_EQ(measurements::ReadMeasurementFile("w.csv", {2, {1, 0}}).error,
            "w.csv: every cabinet of the wall is left out");
}

struct DigestRow {
  const char* name;
  // A std::string and not a char pointer, so that the million-byte case can be built in place.
  std::string bytes;
  const char* sha256;
};

class Digest : public walltest::WallTest, public ::testing::WithParamInterface<DigestRow> {};

// The published SHA-256 test vectors, and one past the reader's block size.
TEST_P(Digest, IsTheSha256OfTheBytes) {
  // Written in binary, since a changed line end or an added byte would give another digest.
  Put("f.bin", GetParam().bytes);
  std::string error;
  EXPECT_EQ(measurements::FileDigest("f.bin", &error), GetParam().sha256);
  EXPECT_EQ(error, "");
}

// The 56-byte text needs a second block: SHA-256 adds at least one byte and an 8-byte length, and
// 65 bytes do not fit in 64. A million bytes fill exactly 15,625 blocks, so the padding gets a
// block of its own.
INSTANTIATE_TEST_SUITE_P(
    MeasurementFile, Digest,
    ::testing::Values(
        DigestRow{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestRow{"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestRow{"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestRow{"a_million_a", std::string(1000000, 'a'),
                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    walltest::RowName);

TEST_F(MeasurementFile, DigestOfAFileThatCannotBeReadIsNone) {
  std::string error;
  // A failure gives an empty digest with the reason in error. The digest of an empty file is 64
  // digits long, so the two cannot be confused.
  EXPECT_EQ(measurements::FileDigest("none.csv", &error), "");
  EXPECT_EQ(error, "none.csv: cannot be read");
}

}  // namespace
