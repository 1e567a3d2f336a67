#include "formats/DumpFiles.h"

#include <algorithm>
#include <cstdio>

#include "platform/Files.h"

namespace formats::dump {
namespace {

constexpr char kRecordFormat[] = "%s\n";
constexpr char kWriteMode[] = "w";
constexpr char kReadMode[] = "r";

}  // namespace

bool IsPlainFileName(std::string_view name) {
  constexpr std::string_view kReserved = "/\\:*?\"<>|";
  return std::none_of(name.begin(), name.end(), [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || kReserved.find(c) != std::string_view::npos;
  });
}

std::string FolderPath() { return platform::NativePath(kDumpFolder); }

std::string DumpPath(std::string_view versionText) {
  const std::string text(versionText);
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
  for (int c = std::getc(file); c != EOF && c != '\n'; c = std::getc(file)) path += static_cast<char>(c);
  std::fclose(file);
  return path;
}

}  // namespace formats::dump
