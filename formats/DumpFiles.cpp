/*
 * Turns a version text into the path of a dump and keeps one such path in a one-line record file.
 * DumpPath formats whatever it is given, so a text has to pass CheckName or IsPlainFileName
 * beforehand. The record holds the path as passed to WriteRecord, and ReadRecord returns its first
 * line unchecked.
 */
#include "formats/DumpFiles.h"

#include <algorithm>
#include <cstdio>

#include "platform/Files.h"

namespace formats::dump {
namespace {

constexpr char kRecordFormat[] = "%s\n";
constexpr char kWriteMode[] = "w";
constexpr char kReadMode[] = "r";

constexpr std::string_view kForbiddenCharacters = "/\\:*?\"<>|";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

bool IsForbidden(char c) {
  // Where char is signed, bytes from 0x80 up would be negative and count as control characters;
  // the cast lets UTF-8 text through.
  const auto byte = static_cast<unsigned char>(c);
  return byte < kFirstPrintable || byte == kDelete || kForbiddenCharacters.find(c) != std::string_view::npos;
}

// Windows opens the device for these names in any case, with any extension
// ("nul.txt") and with trailing spaces.
constexpr std::string_view kDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
constexpr std::string_view kNumberedDevices[] = {"COM", "LPT"};

bool IsDeviceName(std::string_view text) {
  // Cuts at the first dot, so "nul.tar.gz" and "nul .txt" both come down to "nul"; without a dot
  // the whole text is the stem.
  std::string stem(text.substr(0, text.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  if (std::find(std::begin(kDeviceNames), std::end(kDeviceNames), stem) != std::end(kDeviceNames)) return true;
  return std::any_of(std::begin(kNumberedDevices), std::end(kNumberedDevices), [&](std::string_view device) {
    // Exactly one digit from 1 to 9 may follow: "COM1" matches, "COM0" and "COM10" do not.
    return stem.size() == device.size() + 1 && stem.starts_with(device) && stem.back() >= '1' && stem.back() <= '9';
  });
}

}  // namespace

NameProblem CheckName(std::string_view text) {
  if (text.empty()) return NameProblem::Empty;
  // An empty text would match here too, so Empty has to be ruled out first.
  if (text.find_first_not_of('.') == std::string_view::npos) return NameProblem::OnlyDots;
  if (std::any_of(text.begin(), text.end(), IsForbidden)) return NameProblem::ForbiddenCharacter;
  if (IsDeviceName(text)) return NameProblem::DeviceName;
  if (text.size() > kMaxNameLength) return NameProblem::TooLong;
  return NameProblem::None;
}

// The message for TooLong spells the number out, so a changed limit stops the build until that
// text is changed with it.
static_assert(kMaxNameLength == 238, "the reason below names the limit");

std::string_view NameProblemText(NameProblem problem) {
  switch (problem) {
    case NameProblem::None:
      return "it names a file";
    case NameProblem::Empty:
      return "it is empty";
    case NameProblem::OnlyDots:
      return "it is made of dots only";
    case NameProblem::ForbiddenCharacter:
      return "it holds a control character or one of / \\ : * ? \" < > |";
    case NameProblem::DeviceName:
      return "Windows reserves it for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9)";
    case NameProblem::TooLong:
      return "it is longer than 238 characters: the dump's name, and the name of the file written beside it first, would be longer than a file system takes";
  }
  return "it cannot name a file";
}

bool IsPlainFileName(std::string_view name) {
  const NameProblem problem = CheckName(name);
  return problem == NameProblem::None || problem == NameProblem::Empty;
}

std::string FolderPath() { return platform::NativePath(kDumpFolder); }

std::string DumpPath(std::string_view versionText) {
  const std::string text(versionText);
  // The size counts the format's "%s" and its NUL, so the result fits: "V1.0" gets 20 bytes and
  // needs 18. snprintf returns the length without the NUL, and resize trims to that.
  std::string name(sizeof kDumpNameFormat + text.size(), '\0');
  name.resize(static_cast<size_t>(std::snprintf(name.data(), name.size(), kDumpNameFormat, text.c_str())));
  return platform::NativePath(name);
}

// Replaced whole, so that a host reading it while another run writes it
// never finds it empty or half written.
bool WriteRecord(const std::string& dumpPath) {
  platform::Replacement replacement;
  std::FILE* file = replacement.Open(kDumpRecord, kWriteMode);
  if (file == nullptr) return false;
  std::fprintf(file, kRecordFormat, dumpPath.c_str());
  return replacement.Commit();
}

std::string ReadRecord() {
  std::FILE* file = std::fopen(kDumpRecord, kReadMode);
  if (file == nullptr) return {};
  std::string path;
  // c stays an int so that a 0xFF byte is not taken for EOF. An empty first line gives the same
  // result as a missing file.
  for (int c = std::getc(file); c != EOF && c != '\n'; c = std::getc(file)) path += static_cast<char>(c);
  std::fclose(file);
  return path;
}

}  // namespace formats::dump
