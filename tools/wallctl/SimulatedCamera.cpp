/*
 * Photographs the simulated wall into a folder of picture files. TakePictures makes the folder if
 * needed, then takes a frame for each calibration pattern, one with a default Drive as the dark
 * frame, and the flat field. Each frame goes through Write, which keeps the first error and skips
 * all frames after it, so `files` names just the pictures written before a failure.
 */
#include "tools/wallctl/SimulatedCamera.h"

#include "calibration/Patterns.h"
#include "calibration/pictures/Extraction.h"
#include "platform/Files.h"

namespace wallctl {
namespace {

// Takes the frame by value, so its samples can be moved into the picture instead of copied.
void Write(sim::CameraFrame frame, const std::string& folder, std::string_view name, pictures::PictureFormat format,
           PicturesWritten& written) {
  if (!written.error.empty()) return;
  pictures::XyzPicture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.samples = std::move(frame.samples);
  const std::string file = std::string(name) + "." + std::string(pictures::ExtensionOf(format));
  written.error = pictures::WritePicture(platform::JoinPath(folder, file), picture);
  if (written.error.empty()) written.files.push_back(file);
}

}  // namespace

PicturesWritten TakePictures(const sim::Wall& wall, const sim::CameraSettings& settings, int cabinets, int columns,
                             const std::string& folder, pictures::PictureFormat format) {
  PicturesWritten written;
  if (!platform::FolderExists(folder) && !platform::CreateFolder(folder)) {
    written.error = folder + ": the folder cannot be made (" + platform::LastErrorText() + ")";
    return written;
  }
  // One camera takes the whole set, so every frame shares its settings and layout.
  sim::Camera camera(settings, cabinets, columns);
  for (const calibration::Pattern& pattern : calibration::kPatterns) {
    const sim::Drive drive{pattern.drive.red, pattern.drive.green, pattern.drive.blue};
    Write(camera.take(wall, drive), folder, pattern.name, format, written);
  }
  Write(camera.take(wall, sim::Drive{}), folder, pictures::kDarkFrame, format, written);
  Write(camera.flatField(), folder, pictures::kFlatField, format, written);
  return written;
}

}  // namespace wallctl

namespace wallctl {

PicturesWritten TakeSimulatedWallPictures(int cabinets, int columns, const std::string& folder,
                                      pictures::PictureFormat format) {
  // Photographs the wall as it stands in memory; no state file is loaded here.
  return TakePictures(sim::TheWall(), sim::CameraSettings{}, cabinets, columns, folder, format);
}

}  // namespace wallctl
