/*
 * Remembers between runs how many cabinets wide the wall is, in a one-line text file whose place
 * depends on the session's bridge. KeptLayoutPath picks that place, KeepLayout writes or removes
 * the file, and KeptColumns reads it back and checks it. LayoutColumns settles the width a job
 * works with, and LayoutJob sets or shows the kept value from the command line.
 */
#include "tools/wallctl/KeptLayout.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>

#include "formats/BackupFile.h"
#include "platform/Files.h"
#include "platform/NumberText.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/WallLayout.h"

namespace wallctl {
namespace {

namespace layout {
constexpr std::string_view kKey = "cabinets-per-row ";
constexpr char kHardwareFile[] = "wall-layout.txt";
constexpr char kBesideState[] = "-layout.txt";
constexpr char kExtension = '.';
}  // namespace layout

}  // namespace

std::string KeptLayoutPath(const Session& session) {
  if (session.options().bridge != BridgeKind::Simulated) {
    return platform::JoinPath(formats::backup::FolderPath(), layout::kHardwareFile);
  }
  std::string stem = session.options().wallFile;
  // A dot counts as the start of an extension when it comes after the last slash or backslash:
  // "walls.d/wall" has none and gives "walls.d/wall-layout.txt", while "a/wall.txt" gives
  // "a/wall-layout.txt".
  const std::size_t dot = stem.rfind(layout::kExtension);
  const std::size_t folder = stem.find_last_of("/\\");
  if (dot != std::string::npos && (folder == std::string::npos || dot > folder)) stem.erase(dot);
  return stem + layout::kBesideState;
}

std::optional<int> KeptColumns(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened counts as nothing kept; one that opens with the wrong content
  // throws below.
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::optional<int> columns =
      text.starts_with(layout::kKey) ? platform::ReadNumber<int>(std::string_view(text).substr(layout::kKey.size()))
                                     : std::nullopt;
  if (!columns || *columns < 1 || *columns > kMaxLayoutColumns) {
    throw Failure(path + ": not a wall layout ('" + std::string(layout::kKey) + "N', N from 1 to " +
                  std::to_string(kMaxLayoutColumns) + "); set it again with 'wallctl layout --width N'");
  }
  return columns;
}

void KeepLayout(const Session& session, int columns) {
  const std::string path = KeptLayoutPath(session);
  // The result of remove is ignored, so forgetting a layout that was never kept is no error.
  if (columns == 0) {
    std::remove(path.c_str());
    return;
  }
  // The backup folder may not exist before the first backup, and the write below needs it.
  if (session.options().bridge != BridgeKind::Simulated) platform::CreateFolder(formats::backup::FolderPath());
  std::string reason;
  const std::string text = std::string(layout::kKey) + std::to_string(columns) + platform::kLineEnd;
  if (!platform::ReplaceWholeFile(path, text, &reason)) throw Failure("cannot write " + path + ": " + reason);
}

int LayoutColumns(const Session& session, int given) {
  // A given width returns before the file is read, so a damaged file cannot stop a job that names
  // its width.
  if (given > 0) return given;
  return KeptColumns(KeptLayoutPath(session)).value_or(kDefaultCabinetColumns);
}

void LayoutJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("--width", options.columns, "cabinets per row of the wall, kept for every later job")
      ->check(InRange(1, kMaxLayoutColumns));
}

LayoutJob::Result LayoutJob::Run(Session& session, const Options& options, const Plan&) {
  const std::string path = KeptLayoutPath(session);
  if (options.columns > 0) {
    // The earlier file is not read first, so --width also replaces a damaged one. A failed write
    // throws here, before the result can say "changed".
    KeepLayout(session, options.columns);
    return {path, options.columns, true, true};
  }
  const std::optional<int> kept = KeptColumns(path);
  return {path, kept.value_or(kDefaultCabinetColumns), kept.has_value(), false};
}

nlohmann::json LayoutJob::Json(const Result& result) {
  return {{"file", result.file}, {"cabinetsPerRow", result.columns}, {"kept", result.kept}, {"changed", result.changed}};
}

Lines LayoutJob::Told(const Result& result) {
  if (result.changed) return {Line("the wall's layout is kept in ", result.file, ": ", result.columns, " cabinets per row")};
  if (!result.kept) {
    return {Line("no layout is kept (", result.file, "): jobs take ", result.columns,
                 " cabinets per row; set it with 'wallctl layout --width N'")};
  }
  return {Line(result.columns, " cabinets per row, kept in ", result.file)};
}

}  // namespace wallctl
