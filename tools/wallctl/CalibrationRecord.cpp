/*
 * Keeps a wall's calibrations as a text record, one line of tab-separated name=value items per
 * entry, and finds the newest dated backup in a folder. The same field table drives writing and
 * reading, so the two agree on names and types. On reading, the file's bytes are split into lines,
 * then items, then typed values; the inner steps return a reason as text, and the line loop adds
 * path and line number and throws. Adding an entry first parses the whole existing record, then
 * rewrites it with one line more. Whether the bridge is simulated decides where record and backups
 * are.
 */
#include "tools/wallctl/CalibrationRecord.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <variant>

#include "formats/BackupFile.h"
#include "platform/Files.h"
#include "platform/NumberText.h"
#include "tools/wallctl/Session.h"

namespace wallctl {
namespace {

namespace backup = formats::backup;

// The record's format: its first line, the field separator, the escapes of
// a text value, and every field by name.
constexpr char kFirstLine[] = "wallctl calibration record 1";
constexpr char kFieldSeparator = '\t';
constexpr char kNameEnd = '=';
constexpr char kEscape = '%';
// Must hold the escape character itself, the field separator and both line-end characters, or a
// text value could break up its own line. '=' may stay out, since a reader splits an item at its
// first '=' only.
constexpr std::string_view kEscaped = "%\t\r\n";
constexpr char kYes[] = "yes";
constexpr char kNo[] = "no";

using Member = std::variant<std::string CalibrationEntry::*, double CalibrationEntry::*, int CalibrationEntry::*,
                            bool CalibrationEntry::*>;
// A member of a new type needs its own alternative in Member and a branch in both ValueText and
// ReadValue.
struct Field {
  std::string_view name;
  Member member;
};
// Table order is the order of writing; reading accepts any order. Since ReadEntry demands every
// field and refuses unknown ones, adding, renaming or removing a row makes records already on disk
// count as damaged.
const Field kFields[] = {
    {"date", &CalibrationEntry::date},
    {"targetX", &CalibrationEntry::targetX},
    {"targetY", &CalibrationEntry::targetY},
    {"targetLuminance", &CalibrationEntry::targetLuminance},
    {"luminanceTolerance", &CalibrationEntry::luminanceTolerance},
    {"deltaUvTolerance", &CalibrationEntry::deltaUvTolerance},
    {"measurementFile", &CalibrationEntry::measurementFile},
    {"measurementDigest", &CalibrationEntry::measurementDigest},
    {"backup", &CalibrationEntry::backup},
    {"pagesWritten", &CalibrationEntry::pagesWritten},
    {"completed", &CalibrationEntry::completed},
};

// The record of the wall in the state file "walls/hall.txt":
// "walls/hall.calibrations.txt".
constexpr char kRecordSuffix[] = ".calibrations.txt";
// On hardware, beside the flash backups.
constexpr char kHardwareRecordName[] = "calibrations.txt";

// Replaces each character of kEscaped by '%' and two upper-case hex digits: "50%", a tab and "A"
// become "50%25%09A". Other bytes pass unchanged.
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (kEscaped.find(c) == std::string_view::npos) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += kEscape;
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

// Reverses Escaped, and gives none for an escape that Escaped would not produce, such as "%41" for
// a plain "A".
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    // Two characters must follow the '%': in "ab%2" the escape is at 2 of 4, 4 - 2 is not more
    // than 2, and the text is refused.
    const auto byte = text.size() - i > 2 ? platform::ReadNumber<unsigned>(text.substr(i + 1, 2), 16) : std::nullopt;
    if (!byte || kEscaped.find(static_cast<char>(*byte)) == std::string_view::npos) return std::nullopt;
    out += static_cast<char>(*byte);
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

// The visit hands over a pointer to member, and the type of the member it points to picks the one
// branch that is compiled for it.
std::string ValueText(const CalibrationEntry& entry, const Member& member) {
  return std::visit(
      [&entry](auto field) -> std::string {
        const auto& value = entry.*field;
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) return Escaped(value);
        if constexpr (std::is_same_v<Value, double>) return platform::ShortestText(value);
        if constexpr (std::is_same_v<Value, int>) return std::to_string(value);
        if constexpr (std::is_same_v<Value, bool>) return value ? kYes : kNo;
      },
      member);
}

// Sets the field from its text; the reason when the text is no value of it.
std::optional<std::string> ReadValue(CalibrationEntry& entry, const Member& member, std::string_view text) {
  return std::visit(
      [&entry, text](auto field) -> std::optional<std::string> {
        auto& value = entry.*field;
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
          const auto read = Unescaped(text);
          if (!read) return "a broken %-escape (only %25, %09, %0D and %0A are written)";
          value = *read;
        } else if constexpr (std::is_same_v<Value, double>) {
          const auto read = platform::ReadNumber<double>(text);
          // The finite test is needed beside the sign test, because NaN < 0 is false and infinity
          // is above 0.
          if (!read || !std::isfinite(*read) || *read < 0) return "not a number of 0 or more";
          value = *read;
        } else if constexpr (std::is_same_v<Value, int>) {
          const auto read = platform::ReadNumber<int>(text);
          if (!read || *read < 0) return "not a whole number of 0 or more";
          value = *read;
        } else {
          if (text != kYes && text != kNo) return std::string("neither ") + kYes + " nor " + kNo;
          value = text == kYes;
        }
        return std::nullopt;
      },
      member);
}

// No tab goes before the first item or after the last; ReadEntry would take a trailing tab as the
// start of an empty item and refuse the line.
std::string EntryLine(const CalibrationEntry& entry) {
  std::string line;
  for (const Field& field : kFields) {
    if (!line.empty()) line += kFieldSeparator;
    line += std::string(field.name) + kNameEnd + ValueText(entry, field.member);
  }
  return line;
}

// One entry line; the reason when it is not a whole entry.
std::optional<std::string> ReadEntry(std::string_view line, CalibrationEntry& entry) {
  // One flag per row of kFields, which catches both repeated and missing fields. On failure the
  // entry may be partly filled, so the caller must not use it.
  std::vector<bool> seen(std::size(kFields), false);
  while (true) {
    // Without a further tab, find gives npos and the minimum turns it into the line's size, which
    // marks the last item.
    const std::size_t end = std::min(line.find(kFieldSeparator), line.size());
    const std::string_view item = line.substr(0, end);
    const std::size_t nameEnd = item.find(kNameEnd);
    if (nameEnd == std::string_view::npos) return "\"" + std::string(item) + "\" is not name=value";
    const std::string_view name = item.substr(0, nameEnd);
    const auto* field = std::find_if(std::begin(kFields), std::end(kFields),
                                     [name](const Field& f) { return f.name == name; });
    if (field == std::end(kFields)) return "no field is named \"" + std::string(name) + "\"";
    const auto index = static_cast<std::size_t>(field - std::begin(kFields));
    if (seen[index]) return std::string(name) + " given twice";
    seen[index] = true;
    if (const auto reason = ReadValue(entry, field->member, item.substr(nameEnd + 1))) {
      return std::string(name) + ": " + *reason;
    }
    if (end == line.size()) break;
    line.remove_prefix(end + 1);
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) return std::string(kFields[i].name) + " is missing";
  }
  return std::nullopt;
}

// Only builds the error; the caller has to throw it. Line numbers count from 1.
JobError DamagedRecord(const std::string& path, int line, const std::string& reason) {
  return Failure(path + ":" + std::to_string(line) + ": " + reason + "; the calibration record is damaged");
}

// The record's bytes as they stand, line ends as written; none when there is
// no record.
std::optional<std::string> RecordText(const std::string& path) {
  if (platform::FolderExists(path)) throw Failure("the calibration record " + path + " is a folder, not a file");
  if (!platform::FileExists(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("the calibration record " + path + " cannot be read: " + platform::LastErrorText());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw Failure("the calibration record " + path + " cannot be read: " + platform::LastErrorText());
  return text.str();
}

std::vector<CalibrationEntry> ParseRecord(const std::string& path, const std::string& text) {
  std::vector<CalibrationEntry> entries;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Accepts CRLF line ends on any platform. No value loses a character here, as a '\r' within a
    // text is written as "%0D".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      if (line == kFirstLine) continue;
      throw DamagedRecord(path, number, std::string("the first line is not \"") + kFirstLine + "\"");
    }
    // Blank lines after the first are passed over but still counted, so reported line numbers
    // match the file.
    if (line.empty()) continue;
    CalibrationEntry entry;
    if (const auto reason = ReadEntry(line, entry)) throw DamagedRecord(path, number, *reason);
    entries.push_back(std::move(entry));
  }
  // An empty text never enters the loop, so the first-line test cannot catch it. A record with
  // just its first line is valid and has no entries.
  if (entries.empty() && text.empty()) throw DamagedRecord(path, 1, "the file is empty");
  return entries;
}

// The folder a file is in, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// A dated backup's name, as the stamp and the number that keeps two of one
// second apart (1 for the first), for ordering; none for other names.
struct DatedName {
  std::string stamp;
  int number = 1;
  // Compares members in the order declared: stamp first, where fixed-width digits make text order
  // the time order, then number. As a number 10 comes after 2, while as text "-10" would sort
  // before "-2".
  auto operator<=>(const DatedName&) const = default;
};
std::optional<DatedName> ReadDatedName(const std::string& name) {
  // "2027-01-02-150405", then "-N" for the second and later of a second.
  constexpr std::string_view kStampForm = "0000-00-00-000000";
  const std::string_view prefix = kDatedBackupPrefix, suffix = kDatedBackupSuffix;
  // The length test also guarantees that the loop below finds a character in rest for each
  // position of the form.
  if (name.size() < prefix.size() + kStampForm.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return std::nullopt;
  }
  std::string_view rest = name;
  rest = rest.substr(prefix.size(), rest.size() - prefix.size() - suffix.size());
  // A '0' in the form stands for any digit, other characters for themselves. Only the shape is
  // checked, so a month of 99 passes.
  for (std::size_t i = 0; i < kStampForm.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    if (kStampForm[i] == '0' ? !digit : rest[i] != kStampForm[i]) return std::nullopt;
  }
  DatedName dated{std::string(rest.substr(0, kStampForm.size()))};
  const std::string_view tail = rest.substr(kStampForm.size());
  if (tail.empty()) return dated;
  const auto number = tail[0] == '-' ? platform::ReadNumber<int>(tail.substr(1)) : std::nullopt;
  // "-1" is refused because the first backup of a second has no number in its name.
  if (!number || *number < 2) return std::nullopt;
  dated.number = *number;
  return dated;
}

}  // namespace

// The simulated record's name drops only the last extension of the wall file: "hall.v2.txt" gives
// "hall.v2.calibrations.txt" in the same folder. A backup folder chosen by the caller has no
// effect on this path.
std::string CalibrationRecordPath(const Session& session) {
  const Options& options = session.options();
  if (options.bridge != BridgeKind::Simulated) return platform::JoinPath(backup::FolderPath(), kHardwareRecordName);
  std::filesystem::path record(options.wallFile);
  return record.replace_filename(record.stem().string() + kRecordSuffix).string();
}

std::string BackupFolder(const Session& session, const std::string& backupDir) {
  return BackupFolder(session.options(), backupDir);
}

// A folder given by the caller wins over both defaults.
std::string BackupFolder(const Options& options, const std::string& backupDir) {
  if (!backupDir.empty()) return backupDir;
  if (options.bridge != BridgeKind::Simulated) return backup::FolderPath();
  return FolderOf(options.wallFile);
}

// A missing record means no entries yet and gives an empty list; a damaged one throws.
std::vector<CalibrationEntry> ReadCalibrationRecord(const std::string& path) {
  const auto text = RecordText(path);
  return text ? ParseRecord(path, *text) : std::vector<CalibrationEntry>{};
}

void AddCalibrationEntry(const std::string& path, const CalibrationEntry& entry) {
  std::string text = RecordText(path).value_or(std::string(kFirstLine) + platform::kLineEnd);
  // Called only for its throw: nothing is added to a damaged record, and the file stays untouched.
  ParseRecord(path, text);
  text += EntryLine(entry) + platform::kLineEnd;
  // The first entry may come before the folder exists. FolderOf gives "." for a bare name, so the
  // path here is never empty.
  platform::CreateFolder(FolderOf(path));
  std::string reason;
  if (!platform::ReplaceWholeFile(path, text, &reason)) {
    throw Failure("the calibration record " + path + " cannot be written: " + reason + "; it is kept as it was");
  }
}

// Newest is judged by the stamp in the name, not by file times, so copying or touching a backup
// does not change the choice.
std::string LatestBackup(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) throw Failure("the backups' folder " + folder + " cannot be read: " + error.message());
  std::optional<DatedName> newest;
  std::string newestName;
  for (const auto& item : entries) {
    const std::string name = item.path().filename().string();
    const auto dated = ReadDatedName(name);
    // A folder with a fitting name is skipped, and so is an item whose type cannot be read, since
    // is_regular_file is then false.
    if (!dated || !item.is_regular_file(error) || (newest && *dated <= *newest)) continue;
    newest = dated;
    newestName = name;
  }
  if (!newest) {
    throw Failure("there is no dated backup (" + std::string(kDatedBackupPrefix) + "*" + kDatedBackupSuffix +
                  ") in the folder " + folder + "; calibrate makes one before it writes");
  }
  return platform::JoinPath(folder, newestName);
}

}  // namespace wallctl
