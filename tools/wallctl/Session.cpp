/*
 * Connects a run to the bridge when a job first asks for it, and loads the files a job reads.
 * lumitrim() and quillon() remember a successful connection and then return the same object; a
 * failed one throws and leaves the flag unset, so the next call tries again. imageTool() hands out
 * a separate Quillon without opening a connection. LoadImage and ReadBackupFile end in a Failure
 * that names the path.
 */
#include "tools/wallctl/Session.h"

#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "quillon/ImageView.h"
#include "tools/wallctl/InputFiles.h"

namespace wallctl {

namespace view = quillon::view;

namespace {

JobError NoBridge() { return JobError(ExitCode::NoConnection, "no USB-to-I2C bridge found"); }

}  // namespace

Session::Session(const Options& options, bool drawProgress) : options_(options), waits_(drawProgress) {}

LumitrimPort& Session::lumitrim() {
  if (!portOpen_) {
    if (!port_.isCabinetConnectionOpen()) throw NoBridge();
    portOpen_ = true;
  }
  return port_;
}

Quillon& Session::quillon() {
  // Made apart from the opening, so a retry after a failed connection uses the same object.
  if (!quillon_) quillon_ = std::make_unique<Quillon>();
  if (!quillonOpen_) {
    if (!quillon_->OpenCabinetConnection()) throw NoBridge();
    quillonOpen_ = true;
  }
  return *quillon_;
}

Quillon& Session::imageTool() {
  if (!imageTool_) imageTool_ = std::make_unique<Quillon>();
  return *imageTool_;
}

void LoadImage(Quillon& quillon, const std::string& path) {
  RequireReadableFile(path, "image file");
  // With an error code, file_size does not throw, and the reason can go into the job's own
  // message.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) throw Failure("the image file " + path + " cannot be read: " + error.message());
  if (size != static_cast<std::uintmax_t>(view::kImageSize)) {
    throw Failure(path + " is not an EEPROM image: " + std::to_string(size) + " bytes, an image has " +
                  std::to_string(view::kImageSize));
  }
  if (!quillon.ReadBinFile(false, path.c_str())) {
    throw Failure(path + " is not a valid EEPROM image: " + view::FirstFailedCheck(quillon.Image));
  }
}

std::unique_ptr<formats::backup::WallGains> ReadBackupFile(const std::string& path) {
  if (platform::FolderExists(path)) throw Failure("the backup file " + path + " is a folder, not a file");
  auto wall = std::make_unique<formats::backup::WallGains>();
  if (const auto problem = formats::backup::Read(path, *wall)) {
    if (problem->line == 0 && !platform::FileExists(path)) {
      throw Failure("there is no backup file " + path + "; make one with 'wallctl backup'");
    }
    if (problem->line == 0) throw Failure("the backup file " + path + ": " + problem->what);
    throw Failure("backup file " + path + " line " + std::to_string(problem->line) + ": " + problem->what);
  }
  return wall;
}

}  // namespace wallctl
