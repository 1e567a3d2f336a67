/*
 * Reads the colorimeter readings of a wall's modules from CSV or CGATS text and writes them as
 * CSV. Both readers check the wall, load the whole file, refuse UTF-16 and split the text into
 * lines before they look at rows. CSV is taken apart here, while CGATS is checked line by line and
 * then parsed by LittleCMS. Either way each row goes to a WallReadings, which files it under its
 * module and pattern, and whose Finish demands that nothing is missing. Lines and cells are views,
 * so the text or table behind them has to stay alive while rows are read.
 */
#include "calibration/files/MeasurementFile.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "platform/Files.h"
#include "platform/NumberText.h"

namespace measurements {

namespace {

using calibration::Gains;
using calibration::kPatterns;
using calibration::ModuleId;
using calibration::Pattern;
using calibration::Xyz;

namespace csv {
constexpr std::string_view kHeader = "cabinet,module,pattern,X,Y,Z";
// Begins with a comma because it is appended directly to the base header, both when a header is
// compared and when one is written.
constexpr std::string_view kGainColumns = ",gainRed,gainGreen,gainBlue";
constexpr char kSeparator = ',';
// These counts have to match the columns named in the headers above, and the CSV reader's fixed
// field positions 0 to 8 rest on them.
constexpr std::size_t kFields = 6;
constexpr std::size_t kGainFields = 3;
}  // namespace csv

namespace cgats {
constexpr const char* kSampleName = "SAMPLE_NAME";
constexpr std::array<const char*, 3> kXyzFields = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
constexpr std::array<const char*, 3> kGainFields = {"GAIN_RED", "GAIN_GREEN", "GAIN_BLUE"};
constexpr const char* kSetCount = "NUMBER_OF_SETS";
constexpr std::string_view kBeginData = "BEGIN_DATA";
constexpr std::string_view kEndData = "END_DATA";
constexpr std::string_view kBeginDataFormat = "BEGIN_DATA_FORMAT";
constexpr std::string_view kEndDataFormat = "END_DATA_FORMAT";
constexpr std::string_view kInclude = ".INCLUDE";
constexpr char kComment = '#';
constexpr char kNameSeparator = '-';
// LittleCMS puts the line of a syntax error into its message so.
constexpr std::string_view kLineMark = "Line ";
}  // namespace cgats

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kQuote = '"';
constexpr char kSemicolon = ';';
constexpr char kDecimalComma = ',';
constexpr char kDecimalPoint = '.';

std::string At(const std::string& path, int line, const std::string& reason) {
  return path + ":" + std::to_string(line) + ": " + reason;
}

std::string NameOf(const ModuleId& id) {
  return "cabinet " + std::to_string(id.cabinet) + " module " + std::to_string(id.module);
}

// Comparing both ranges to their ends makes the lengths count too, so "whites" is not "white". The
// characters are taken as unsigned because tolower is undefined for negative values other than
// EOF.
bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

// Instruments and spreadsheets write the pattern "White" as often as "white".
std::optional<const Pattern*> PatternNamed(std::string_view name) {
  const auto found =
      std::find_if(kPatterns.begin(), kPatterns.end(), [&](const Pattern& p) { return SameLetters(p.name, name); });
  if (found == kPatterns.end()) return std::nullopt;
  // Points into kPatterns itself, not at a copy; WallReadings::Add works out the pattern's index
  // from this address.
  return &*found;
}

// Empty parts are kept, so n separators always give n + 1 parts: "1--white" becomes "1", "" and
// "white". The parts are views into the given text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The file's lines without their ends and without a leading UTF-8 mark,
// which spreadsheet programs write. A line ends as the program that wrote
// the file ends it: LF, CR LF, or a bare CR (older Mac programs).
std::vector<std::string_view> LinesOf(std::string_view text) {
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != kCarriageReturn && text[at] != kLineFeed) continue;
    lines.push_back(text.substr(start, at - start));
    // CR LF is one line end: without this skip the LF would add an empty line and put every later
    // line number out.
    if (text[at] == kCarriageReturn && at + 1 < text.size() && text[at + 1] == kLineFeed) ++at;
    start = at + 1;
  }
  if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
  return lines;
}

// The text with every line ended by LF alone: LittleCMS counts line feeds
// for the line of its messages, so a file with CR ends would put every
// error on line 1.
std::string WithLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != kCarriageReturn) {
      out += text[at];
      continue;
    }
    // A CR becomes one LF and an LF right after it is dropped, so the number of lines stays the
    // same as in the file.
    out += kLineFeed;
    if (at + 1 < text.size() && text[at + 1] == kLineFeed) ++at;
  }
  return out;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Binary mode hands the line ends over as they are in the file, which the line splitting
  // expects.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::string GainsText(const Gains& g) {
  return std::to_string(g.red) + "," + std::to_string(g.green) + "," + std::to_string(g.blue);
}

// A row's gains as text, in the order red, green, blue.
using GainCells = std::array<std::string_view, csv::kGainFields>;

// All three cells have to be whole numbers in the gain range; one bad cell refuses the set, so no
// half-read gains come out.
std::optional<Gains> ReadGains(const GainCells& cells) {
  std::array<int, csv::kGainFields> g{};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::optional<int> v = platform::ReadNumber<int>(cells[i]);
    if (!v || !formats::IsGain(*v)) return std::nullopt;
    g[i] = *v;
  }
  return Gains{g[0], g[1], g[2]};
}

// A value that is not a number, with the hint when it is one written with a
// decimal comma, as spreadsheets set to many languages save numbers.
std::string NotAValue(std::string_view value) {
  std::string reason = "'" + std::string(value) + "' is not a finite non-negative number";
  std::string pointed(value);
  std::replace(pointed.begin(), pointed.end(), kDecimalComma, kDecimalPoint);
  // The hint appears only if swapping commas for points changed the text and made it a number:
  // '0,31' becomes 0.31 and gets it, 'abc' does not. In a CSV file such a value gets here only
  // when quoted, since a bare comma splits it into two fields.
  if (pointed != value && platform::ReadNumber<double>(pointed)) {
    reason += " (a decimal comma: write numbers with a decimal point, e.g. " + pointed + ")";
  }
  return reason;
}

// UTF-16 text (Windows programs' "Unicode" files) holds a zero byte in every
// ASCII character; the readers take UTF-8 and ASCII only. Empty when the
// text can be read.
std::string EncodingProblem(std::string_view text) {
  // The zero-byte search catches UTF-16 files that carry no mark at their start.
  const bool marked = text.starts_with(kUtf16LittleMark) || text.starts_with(kUtf16BigMark);
  if (!marked && text.find('\0') == std::string_view::npos) return {};
  return "the file is UTF-16 text (saved as \"Unicode\"); save it as UTF-8 or ASCII text";
}

// One reading of every pattern of every module, each taken once: what the
// rows of either format fill in.
class WallReadings {
 public:
  // Makes one slot for each module of the whole wall, left-out cabinets included, so that a slot
  // is always cabinet * kModulesPerCabinet + module. The max keeps a negative cabinet count from
  // turning into a huge size. lines_ must stay declared before gainLines_, which takes its size
  // from it.
  explicit WallReadings(const Wall& wall)
      : wall_(wall),
        lines_(static_cast<std::size_t>(std::max(wall.cabinetCount, 0)) * kModulesPerCabinet),
        gainLines_(lines_.size()) {
    measurements_.wall = wall;
    measurements_.modules.resize(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      measurements_.modules[i].id = {static_cast<int>(i / kModulesPerCabinet), static_cast<int>(i % kModulesPerCabinet)};
    }
  }

  // The reason a row is refused, empty when taken or when its cabinet is
  // left out.
  std::string Add(int line, std::string_view cabinet, std::string_view module, std::string_view pattern,
                  const std::array<std::string_view, 3>& xyz, const std::optional<GainCells>& gains = std::nullopt) {
    const std::optional<int> c = platform::ReadNumber<int>(cabinet);
    if (!c || *c < 0 || *c >= wall_.cabinetCount) {
      return "unknown cabinet '" + std::string(cabinet) + "' (the wall has 0.." + std::to_string(wall_.cabinetCount - 1) + ")";
    }
    // Tested before the rest of the row is read, so a left-out cabinet's rows are passed over
    // whatever module, pattern or values they hold.
    if (wall_.LeavesOut(*c)) return {};
    const std::optional<int> m = platform::ReadNumber<int>(module);
    if (!m || *m < 0 || *m >= kModulesPerCabinet) {
      return "unknown module '" + std::string(module) + "' (a cabinet has 0.." + std::to_string(kModulesPerCabinet - 1) + ")";
    }
    const std::optional<const Pattern*> p = PatternNamed(pattern);
    if (!p) return "unknown pattern '" + std::string(pattern) + "' (white, red, green or blue)";
    std::array<double, 3> values{};
    for (std::size_t i = 0; i < xyz.size(); ++i) {
      const std::optional<double> v = platform::ReadNumber<double>(xyz[i]);
      if (!v || !std::isfinite(*v) || *v < 0) return NotAValue(xyz[i]);
      values[i] = *v;
    }
    const Xyz reading{values[0], values[1], values[2]};
    // Three finite values can still overflow in the weighted sum: a Y of 1e308 alone gives 15e308,
    // more than a double holds.
    if (!calibration::IsValidXyz(reading)) return "the reading is too large to work with (X + 15Y + 3Z overflows)";
    const std::size_t slot = static_cast<std::size_t>(*c) * kModulesPerCabinet + static_cast<std::size_t>(*m);
    // The distance from the start of kPatterns is the pattern's index, the same order in which
    // Finish looks for gaps.
    const auto index = static_cast<std::size_t>(*p - kPatterns.data());
    int& taken = lines_[slot][index];
    ModuleMeasurement& target = measurements_.modules[slot];
    // The stored line number doubles as the mark that a reading was taken. That works because
    // lines count from 1, which leaves 0 free for "missing".
    if (taken != 0) {
      return "second " + std::string((*p)->name) + " reading of " + NameOf(target.id) + " (the first is on line " +
             std::to_string(taken) + ")";
    }
    if (gains) {
      // The gains are checked before the reading is marked as taken, so a row refused for its
      // gains leaves no reading behind.
      if (std::string error = AddGains(line, slot, *gains); !error.empty()) return error;
    }
    taken = line;
    target.readings.*((*p)->reading) = reading;
    return {};
  }

  // The file's result once its rows are in: every reading there, or the
  // first one missing and how many more are.
  MeasurementRead Finish(const std::string& path, int lastLine) {
    // Goes through the slots in order, module by module and pattern by pattern, so the gap named
    // is the first in wall order, not in file order.
    std::size_t missing = 0;
    std::string first;
    for (std::size_t slot = 0; slot < lines_.size(); ++slot) {
      if (wall_.LeavesOut(measurements_.modules[slot].id.cabinet)) continue;
      for (std::size_t index = 0; index < kPatterns.size(); ++index) {
        if (lines_[slot][index] != 0) continue;
        // The count is tested before it goes up, so only the first gap sets the text while all of
        // them are counted.
        if (missing++ == 0) first = std::string(kPatterns[index].name) + " reading of " + NameOf(measurements_.modules[slot].id);
      }
    }
    if (missing == 0) {
      // The slots of left-out cabinets go only now, because until here a module's position had to
      // follow from its numbers. Afterwards the list holds just the modules that were asked for,
      // still in order.
      std::erase_if(measurements_.modules, [&](const ModuleMeasurement& m) { return wall_.LeavesOut(m.id.cabinet); });
      // Moves the readings out, so the object is used up after a successful Finish.
      return {{}, std::move(measurements_)};
    }
    std::string reason = "the file ends without the " + first;
    // The first gap is already named, so with 4 missing the text says "and 3 more readings".
    if (missing > 1) reason += " (and " + std::to_string(missing - 1) + " more readings)";
    return Refused(At(path, lastLine, reason));
  }

  // A refusal carries only its reason and no readings, so a caller never gets a partly filled
  // wall.
  static MeasurementRead Refused(std::string error) { return {std::move(error), {}}; }

 private:
  // The readings of a module are worth only as much as the gains they were
  // taken at: rows of one module that disagree cannot all be right.
  std::string AddGains(int line, std::size_t slot, const GainCells& cells) {
    const std::optional<Gains> gains = ReadGains(cells);
    if (!gains) {
      return "gains '" + std::string(cells[0]) + "," + std::string(cells[1]) + "," + std::string(cells[2]) +
             "' are not three whole numbers in 0.." + std::to_string(formats::kMaxGain);
    }
    ModuleMeasurement& target = measurements_.modules[slot];
    // A line number other than 0 means takenAt has been set, so it can be read here. The first row
    // of a module sets the gains and the later ones have to repeat them.
    if (gainLines_[slot] != 0 && *target.takenAt != *gains) {
      return "gains " + GainsText(*gains) + " of " + NameOf(target.id) + " differ from " + GainsText(*target.takenAt) +
             " on line " + std::to_string(gainLines_[slot]);
    }
    // Keeps the line of the first gains, which is the one a later disagreement points back to.
    if (gainLines_[slot] == 0) gainLines_[slot] = line;
    target.takenAt = gains;
    return {};
  }

  Wall wall_;
  std::vector<std::array<int, kPatterns.size()>> lines_;  // line of each reading, 0 while missing
  std::vector<int> gainLines_;                             // line of each module's first gains, 0 while none
  Measurements measurements_;
};

// A reason, or empty when the wall can be used: it has cabinets, each left-out number is one of
// them, and at least one cabinet remains. A cabinet listed twice as left out is accepted.
std::string CheckWall(const Wall& wall) {
  if (wall.cabinetCount <= 0) return "the wall has no cabinets";
  for (const int cabinet : wall.leftOut) {
    if (cabinet < 0 || cabinet >= wall.cabinetCount) {
      return "cabinet " + std::to_string(cabinet) + " is left out but the wall has 0.." +
             std::to_string(wall.cabinetCount - 1);
    }
  }
  // Stops at the first cabinet still in use. With 2 cabinets and both 0 and 1 left out none is
  // found, and the wall is refused, since a file for it would hold no readings.
  for (int cabinet = 0; cabinet < wall.cabinetCount; ++cabinet) {
    if (!wall.LeavesOut(cabinet)) return {};
  }
  return "every cabinet of the wall is left out";
}

// --- CGATS through LittleCMS -------------------------------------------------

// LittleCMS reports through a handler of its context; the first message is
// the one that says what went wrong.
struct CapturedError {
  std::string text;
};

void CaptureError(cmsContext context, cmsUInt32Number, const char* text) {
  auto* captured = static_cast<CapturedError*>(cmsGetContextUserData(context));
  // Later messages are dropped once one is held, and a null text leaves the place free for the
  // next.
  if (!captured->text.empty() || text == nullptr) return;
  captured->text = text;
  // The text goes into a one-line message behind path and line, so line ends at its tail are cut
  // off.
  while (!captured->text.empty() && (captured->text.back() == '\n' || captured->text.back() == '\r')) {
    captured->text.pop_back();
  }
}

// "…: Line 12, reason" from the reader becomes "FILE:12: reason".
std::string ReaderError(const std::string& path, const std::string& message, int lastLine) {
  // Takes the digits between "Line " and the next comma as the line number. If the mark, the comma
  // or a readable number is missing, the whole message is kept and placed at the file's last line
  // instead.
  const std::size_t mark = message.find(cgats::kLineMark);
  if (mark != std::string::npos) {
    const std::size_t digits = mark + cgats::kLineMark.size();
    const std::size_t comma = message.find(',', digits);
    if (comma != std::string::npos) {
      if (const std::optional<int> line = platform::ReadNumber<int>(std::string_view(message).substr(digits, comma - digits))) {
        std::string reason = message.substr(comma + 1);
        if (reason.starts_with(' ')) reason.erase(0, 1);
        return At(path, *line, reason);
      }
    }
  }
  // No message was captured when the text was empty, as the library is not called then; the
  // general reason stands in.
  const std::string reason = message.empty() ? std::string("not a CGATS file") : message;
  return At(path, lastLine, reason);
}

struct ContextDeleter {
  void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter>;
// The table works with its context's memory, so it has to be freed first. The reader declares the
// context before the table, and locals are destroyed in reverse order.
struct TableDeleter {
  void operator()(void* table) const { cmsIT8Free(table); }
};

// Strips spaces and tabs only; line ends are already gone by the time lines get here. The result
// is a view into the same text.
std::string_view Trimmed(std::string_view line) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

// The line of each data row: LittleCMS gives rows, not lines, so the lines
// after BEGIN_DATA that hold something are counted, one row to a line as
// instruments write them.
std::vector<int> DataRowLines(const std::vector<std::string_view>& lines) {
  std::vector<int> rows;
  bool inData = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    if (!inData) {
      // The marker must fill its line apart from blanks around it, so BEGIN_DATA_FORMAT does not
      // start the rows.
      inData = line == cgats::kBeginData;
      continue;
    }
    // Blank and comment lines hold no row and are passed over. What follows the last row is
    // counted as well, but it only adds entries at the end and moves no row's line.
    if (!line.empty() && line.front() != cgats::kComment) rows.push_back(static_cast<int>(i) + 1);
  }
  return rows;
}

// Another file pulled in would read what the caller did not name and put
// the line numbers out.
std::optional<int> IncludeLine(const std::vector<std::string_view>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (Trimmed(lines[i]).starts_with(cgats::kInclude)) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// --- CSV as spreadsheets and instruments write it ----------------------------

struct CsvLine {
  // Kept with the fields because blank lines are dropped: the position in the list no longer tells
  // the line in the file.
  int line = 0;
  std::vector<std::string> fields;
};

// One line's fields. A field may be quoted, as spreadsheets write a field that
// holds the separator ("" inside for a quote); spaces around a field are no
// part of it. The reason when the line cannot be split, empty when split.
std::string SplitCsvLine(std::string_view text, std::vector<std::string>* fields) {
  // For example 1, "a""b" , gives three fields: 1, then a"b, then an empty one, since a separator
  // at the end is followed by one more field.
  std::size_t at = 0;
  while (true) {
    std::string field;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at < text.size() && text[at] == kQuote) {
      for (++at;; ++at) {
        // A quoted field has to close on its own line, as the text here is a single line; a field
        // with a line break inside is refused.
        if (at == text.size()) return "a quoted field is not closed";
        if (text[at] != kQuote) {
          field += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == kQuote) {
          // Two quotes in a row stand for one: the second is added and both are stepped over,
          // while a single quote ends the field.
          field += text[++at];
        } else {
          break;
        }
      }
      ++at;
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      // After the closing quote only blanks may come before the separator or the end; otherwise
      // the extra text would be lost without notice.
      if (at < text.size() && text[at] != csv::kSeparator) return "text after a quoted field";
    } else {
      // Without a further separator find gives npos, and the min turns that into the end of the
      // line.
      const std::size_t end = std::min(text.find(csv::kSeparator, at), text.size());
      field = Trimmed(text.substr(at, end - at));
      at = end;
    }
    fields->push_back(std::move(field));
    // At the end of the line the field just added was the last. Otherwise the position is on a
    // separator, which the step below passes.
    if (at >= text.size()) return {};
    ++at;
  }
}

// The lines that hold something, split into fields; blank lines (a trailing
// one above all) are passed over.
std::optional<std::vector<CsvLine>> CsvLines(const std::string& path, const std::vector<std::string_view>& lines,
                                             std::string* error) {
  std::vector<CsvLine> split;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only lines of blanks count as empty; a line of bare commas has fields and goes on to the
    // column count check.
    if (Trimmed(lines[i]).empty()) continue;
    CsvLine line{static_cast<int>(i) + 1, {}};
    if (std::string reason = SplitCsvLine(lines[i], &line.fields); !reason.empty()) {
      *error = At(path, line.line, reason);
      return std::nullopt;
    }
    split.push_back(std::move(line));
  }
  return split;
}

// A header whose one field holds semicolons comes from a spreadsheet set to a
// language that writes decimal commas and separates fields by ';'.
std::string HeaderProblem(const CsvLine& header) {
  std::string reason = "the header must be '" + std::string(csv::kHeader) + "' or '" + std::string(csv::kHeader) +
                       std::string(csv::kGainColumns) + "'";
  // With ';' between the names, such as cabinet;module;pattern, splitting at commas finds a single
  // field, which gives this case away.
  if (header.fields.size() == 1 && header.fields[0].find(kSemicolon) != std::string::npos) {
    reason += " (fields separated by ';': save the file with ',' between fields and '.' in numbers)";
  }
  return reason;
}

// Puts the split header back together so it can be compared as one string; by then blanks around
// the names and quotes are gone, so "cabinet", module compares like cabinet,module.
std::string Joined(const std::vector<std::string>& fields) {
  std::string text;
  for (const std::string& field : fields) text += (text.empty() ? "" : std::string(1, csv::kSeparator)) + field;
  return text;
}

// --- CGATS rows checked before the reader takes them -------------------------

// A CGATS line's tokens: quoted strings kept with their quotes, so that a
// sample name written without them can be named.
std::vector<std::string_view> CgatsTokens(std::string_view line) {
  // A line such as "0-1-white" 95.0 # note gives two tokens, the first still in its quotes.
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
      continue;
    }
    // A comment starts only where a token could start; a '#' inside a word or a quoted name
    // belongs to that token.
    if (line[at] == cgats::kComment) break;
    std::size_t end = at + 1;
    if (line[at] == kQuote) {
      end = line.find(kQuote, end);
      // An unclosed quote takes the rest of the line as its token, which the row check then
      // recognises and reports.
      end = end == std::string_view::npos ? line.size() : end + 1;
    } else {
      while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    }
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

// Each data row against the data format: as many values as fields, and the
// sample name quoted. LittleCMS would take an unquoted name apart and count
// values across lines, naming neither where it is. The reason with its line,
// empty when every row is sound.
std::string CgatsRowProblem(const std::string& path, const std::vector<std::string_view>& lines) {
  // Gathers the field names over all lines of the format section, which may spread them over
  // several lines; the data rows are then held against this list.
  std::vector<std::string_view> fields;
  bool inFormat = false;
  bool inData = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trimmed(lines[i]);
    const int number = static_cast<int>(i) + 1;
    // A begin marker switches the section on and its end marker switches it off; the marker lines
    // themselves are never taken as names or values.
    if (line == cgats::kBeginDataFormat || line == cgats::kEndDataFormat) {
      inFormat = line == cgats::kBeginDataFormat;
      continue;
    }
    if (line == cgats::kBeginData || line == cgats::kEndData) {
      inData = line == cgats::kBeginData;
      continue;
    }
    const std::vector<std::string_view> tokens = CgatsTokens(line);
    if (inFormat) fields.insert(fields.end(), tokens.begin(), tokens.end());
    if (!inData || tokens.empty()) continue;
    // A lone quote needs its own test, because its first and last character are the same one and
    // would pass for a closed string.
    const auto open = std::find_if(tokens.begin(), tokens.end(), [](std::string_view token) {
      return token.front() == kQuote && (token.size() == 1 || token.back() != kQuote);
    });
    if (open != tokens.end()) return At(path, number, "the quote of " + std::string(*open) + " is not closed");
    // Has to come before the sample name is looked up: equal counts guarantee that the name's
    // position exists in this row.
    if (tokens.size() != fields.size()) {
      return At(path, number, std::to_string(tokens.size()) + (tokens.size() == 1 ? " value" : " values") +
                                  " where the data format names " + std::to_string(fields.size()) + " fields");
    }
    const auto name = std::find(fields.begin(), fields.end(), cgats::kSampleName);
    // A format without sample names is not reported here; the reader does that after parsing, when
    // it looks up its fields.
    if (name == fields.end()) continue;
    const std::string_view sample = tokens[static_cast<std::size_t>(name - fields.begin())];
    if (sample.front() != kQuote) {
      return At(path, number, "sample name " + std::string(sample) + " must be quoted: \"" + std::string(sample) + "\"");
    }
  }
  return {};
}

}  // namespace

MeasurementRead ReadMeasurementCsv(const std::string& path, const Wall& wall) {
  if (std::string error = CheckWall(wall); !error.empty()) return WallReadings::Refused(path + ": " + error);
  // Held until the function returns, because the lines split from it are views into this string.
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return WallReadings::Refused(path + ": cannot be read");
  if (std::string error = EncodingProblem(*text); !error.empty()) return WallReadings::Refused(At(path, 1, error));
  const std::vector<std::string_view> lines = LinesOf(*text);
  std::string error;
  const std::optional<std::vector<CsvLine>> rows = CsvLines(path, lines, &error);
  if (!rows) return WallReadings::Refused(error);
  const std::string withGains = std::string(csv::kHeader) + std::string(csv::kGainColumns);
  // The header decides for the whole file whether gains are read; every row must then have 9
  // fields with them or 6 without.
  const bool hasGains = !rows->empty() && Joined(rows->front().fields) == withGains;
  if (rows->empty() || (Joined(rows->front().fields) != csv::kHeader && !hasGains)) {
    return WallReadings::Refused(rows->empty() ? At(path, 1, HeaderProblem({}))
                                               : At(path, rows->front().line, HeaderProblem(rows->front())));
  }
  const std::size_t fields = hasGains ? csv::kFields + csv::kGainFields : csv::kFields;
  WallReadings readings(wall);
  // Starts at 1 because the first line that holds something is the header.
  for (std::size_t i = 1; i < rows->size(); ++i) {
    const int line = (*rows)[i].line;
    const std::vector<std::string>& f = (*rows)[i].fields;
    // Checked before any field is used, as the row is read by fixed positions below.
    if (f.size() != fields) {
      return WallReadings::Refused(At(path, line, std::to_string(f.size()) + (f.size() == 1 ? " field" : " fields") +
                                                      " where the header has " + std::to_string(fields)));
    }
    // The cells are views into the row's strings, which stay in place while Add reads them. Fields
    // 6 to 8 exist only with the longer header.
    const std::optional<GainCells> gains = hasGains ? std::optional<GainCells>({f[6], f[7], f[8]}) : std::nullopt;
    if (std::string reason = readings.Add(line, f[0], f[1], f[2], {f[3], f[4], f[5]}, gains); !reason.empty()) {
      return WallReadings::Refused(At(path, line, reason));
    }
  }
  return readings.Finish(path, rows->back().line);
}

MeasurementRead ReadMeasurementCgats(const std::string& path, const Wall& wall) {
  if (std::string error = CheckWall(wall); !error.empty()) return WallReadings::Refused(path + ": " + error);
  const std::optional<std::string> file = ReadWholeFile(path);
  if (!file) return WallReadings::Refused(path + ": cannot be read");
  if (std::string error = EncodingProblem(*file); !error.empty()) return WallReadings::Refused(At(path, 1, error));
  // LittleCMS takes a UTF-8 mark for the file's first keyword.
  const std::string_view unmarked = std::string_view(*file).starts_with(kUtf8Mark)
                                        ? std::string_view(*file).substr(kUtf8Mark.size())
                                        : std::string_view(*file);
  // The lines are split from the converted text, the same text that LittleCMS parses, so its line
  // numbers and the ones counted here agree.
  const std::string text = WithLineFeeds(unmarked);
  const std::vector<std::string_view> lines = LinesOf(text);
  const int lastLine = static_cast<int>(lines.size());
  // This check and the next one run before LittleCMS sees the text, so an include line is refused
  // before the library could follow it.
  if (const std::optional<int> line = IncludeLine(lines)) {
    return WallReadings::Refused(At(path, *line, "a measurement file must not include other files"));
  }
  if (std::string error = CgatsRowProblem(path, lines); !error.empty()) return WallReadings::Refused(error);

  // Declared before the context, which holds its address as user data, so that it outlives the
  // context.
  CapturedError captured;
  const Context context(cmsCreateContext(nullptr, &captured));
  if (!context) return WallReadings::Refused(path + ": out of memory");
  // Set on this context alone, so messages from other uses of the library do not end up here.
  cmsSetLogErrorHandlerTHR(context.get(), CaptureError);
  const std::unique_ptr<void, TableDeleter> table(
      text.empty() ? nullptr
                    : cmsIT8LoadFromMem(context.get(), text.data(), static_cast<cmsUInt32Number>(text.size())));
  if (!table) return WallReadings::Refused(ReaderError(path, captured.text, lastLine));
  // Rows are read from one table only, so a file with several is refused instead of having the
  // others passed over.
  if (cmsIT8TableCount(table.get()) != 1) return WallReadings::Refused(At(path, lastLine, "more than one table"));

  const int nameField = cmsIT8FindDataFormat(table.get(), cgats::kSampleName);
  std::array<int, 3> xyzFields{};
  // The columns are found by name and may stand in any order; a negative result means that the
  // format does not name the field.
  for (std::size_t i = 0; i < xyzFields.size(); ++i) {
    xyzFields[i] = cmsIT8FindDataFormat(table.get(), cgats::kXyzFields[i]);
    if (xyzFields[i] < 0) return WallReadings::Refused(At(path, 1, std::string("no field ") + cgats::kXyzFields[i]));
  }
  if (nameField < 0) return WallReadings::Refused(At(path, 1, std::string("no field ") + cgats::kSampleName));
  std::array<int, 3> gainFields{};
  std::size_t gainFieldCount = 0;
  for (std::size_t i = 0; i < gainFields.size(); ++i) {
    gainFields[i] = cmsIT8FindDataFormat(table.get(), cgats::kGainFields[i]);
    if (gainFields[i] >= 0) ++gainFieldCount;
  }
  // Gains come with all three fields or not at all; with only one or two named, a module's gains
  // could not be told.
  if (gainFieldCount != 0 && gainFieldCount != gainFields.size()) {
    return WallReadings::Refused(At(path, 1, std::string("the gains need all three fields ") + cgats::kGainFields[0] +
                                                 ", " + cgats::kGainFields[1] + " and " + cgats::kGainFields[2]));
  }

  const double sets = cmsIT8GetPropertyDbl(table.get(), cgats::kSetCount);
  // The count is a number from the file, so its range is tested before the conversion, which is
  // undefined for a double that does not fit an int. A count out of range becomes 0 rows, and
  // Finish then reports the readings as missing.
  const int rowCount = sets >= 0 && sets <= INT32_MAX ? static_cast<int>(sets) : 0;
  const std::vector<int> rowLines = DataRowLines(lines);
  // Rows and lines are counted separately, so if the table has more rows than data lines were
  // found, the message falls back to the last line.
  const auto lineOfRow = [&](int row) {
    return static_cast<std::size_t>(row) < rowLines.size() ? rowLines[static_cast<std::size_t>(row)] : lastLine;
  };
  const auto cell = [&](int row, int field) {
    const char* value = cmsIT8GetDataRowCol(table.get(), row, field);
    // A null cell becomes an empty text, which can be split and refused with a message like any
    // other bad value. The view is into the table's own memory and lasts only as long as the
    // table.
    return std::string_view(value != nullptr ? value : "");
  };

  WallReadings readings(wall);
  for (int row = 0; row < rowCount; ++row) {
    const int line = lineOfRow(row);
    const std::string_view name = cell(row, nameField);
    const std::vector<std::string_view> parts = Split(name, cgats::kNameSeparator);
    // "0-3-white" gives cabinet 0, module 3 and white. A leading minus, as in "-1-3-white", gives
    // four parts and is refused here.
    if (parts.size() != 3) {
      return WallReadings::Refused(
          At(path, line, "sample name '" + std::string(name) + "' is not \"CABINET-MODULE-PATTERN\" (quoted)"));
    }
    const std::array<std::string_view, 3> xyz = {cell(row, xyzFields[0]), cell(row, xyzFields[1]),
                                                 cell(row, xyzFields[2])};
    const std::optional<GainCells> gains =
        gainFieldCount != 0
            ? std::optional<GainCells>({cell(row, gainFields[0]), cell(row, gainFields[1]), cell(row, gainFields[2])})
            : std::nullopt;
    if (std::string error = readings.Add(line, parts[0], parts[1], parts[2], xyz, gains); !error.empty()) {
      return WallReadings::Refused(At(path, line, error));
    }
  }
  return readings.Finish(path, lastLine);
}

// A plain search, so the list may be in any order and may hold a cabinet twice.
bool Wall::LeavesOut(int cabinet) const {
  return std::find(leftOut.begin(), leftOut.end(), cabinet) != leftOut.end();
}

MeasurementRead ReadMeasurementFile(const std::string& path, const Wall& wall) {
  // Lowered only for the test of the ending, so ".CSV" counts too; the file is opened under the
  // path as given. Every other ending goes to the CGATS reader.
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return lower.ends_with(".csv") ? ReadMeasurementCsv(path, wall) : ReadMeasurementCgats(path, wall);
}

namespace {

// The modules a file of the wall holds, in order: every module of every
// cabinet not left out.
std::vector<ModuleId> ModulesOf(const Wall& wall) {
  // Cabinets and modules come in rising order, the same order Finish leaves after dropping the
  // left-out ones, so what was read from a file can be written again.
  std::vector<ModuleId> ids;
  for (int cabinet = 0; cabinet < wall.cabinetCount; ++cabinet) {
    if (wall.LeavesOut(cabinet)) continue;
    for (int module = 0; module < kModulesPerCabinet; ++module) ids.push_back({cabinet, module});
  }
  return ids;
}

std::string CheckForWriting(const Measurements& m) {
  if (std::string error = CheckWall(m.wall); !error.empty()) return error;
  const std::vector<ModuleId> expected = ModulesOf(m.wall);
  // The sizes are compared first so that each module below has its expected partner at the same
  // index.
  if (m.modules.size() != expected.size()) {
    return std::to_string(m.modules.size()) + " modules where the wall has " + std::to_string(expected.size());
  }
  for (std::size_t i = 0; i < m.modules.size(); ++i) {
    const ModuleMeasurement& module = m.modules[i];
    // Comparing position by position also catches a module that appears twice, is missing or
    // belongs to a left-out cabinet.
    if (module.id != expected[i]) return "modules out of order at " + NameOf(module.id);
    // Gains may be absent, but if present each has to be in range, because the reader would refuse
    // the written file otherwise.
    if (module.takenAt && !(formats::IsGain(module.takenAt->red) && formats::IsGain(module.takenAt->green) &&
                            formats::IsGain(module.takenAt->blue))) {
      return "the gains of " + NameOf(module.id) + " are outside 0.." + std::to_string(formats::kMaxGain);
    }
    for (const Pattern& p : kPatterns) {
      const Xyz& xyz = module.readings.*p.reading;
      if (!calibration::IsValidXyz(xyz)) {
        return "the " + std::string(p.name) + " reading of " + NameOf(module.id) + " is not a finite non-negative XYZ";
      }
    }
  }
  return {};
}

}  // namespace

std::string WriteMeasurementCsv(const std::string& path, const Measurements& measurements) {
  if (std::string error = CheckForWriting(measurements); !error.empty()) return path + ": " + error;
  // The header holds for all rows, so the gain columns are written only if every module has its
  // gains; a single module without them leaves the columns out for the whole file.
  const bool withGains = std::all_of(measurements.modules.begin(), measurements.modules.end(),
                                     [](const ModuleMeasurement& m) { return m.takenAt.has_value(); });
  std::ostringstream out;
  out << csv::kHeader << (withGains ? csv::kGainColumns : std::string_view()) << platform::kLineEnd;
  for (const ModuleMeasurement& module : measurements.modules) {
    // One row per pattern, in the order of kPatterns, with the module's gains repeated on each,
    // which matches the reader's demand that a module's rows agree.
    for (const Pattern& p : kPatterns) {
      const Xyz& xyz = module.readings.*p.reading;
      out << module.id.cabinet << csv::kSeparator << module.id.module << csv::kSeparator << p.name << csv::kSeparator
          << platform::ShortestText(xyz.X) << csv::kSeparator << platform::ShortestText(xyz.Y) << csv::kSeparator << platform::ShortestText(xyz.Z);
      if (withGains) {
        out << csv::kSeparator << module.takenAt->red << csv::kSeparator << module.takenAt->green << csv::kSeparator
            << module.takenAt->blue;
      }
      out << platform::kLineEnd;
    }
  }
  // The whole text is put together before the file is touched, so measurements that fail the check
  // leave an existing file as it was. An empty return means the file was written.
  const std::string text = out.str();
  std::string reason;
  if (!platform::ReplaceWholeFile(path, text, &reason)) return path + ": cannot be written: " + reason;
  return {};
}

}  // namespace measurements
