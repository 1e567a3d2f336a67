#include "tools/wallctl/SimulatedCamera.h"

#include "calibration/Patterns.h"
#include "calibration/pictures/Extraction.h"
#include "platform/Files.h"

namespace wallctl {
namespace {

std::string Write(sim::CameraFrame frame, const std::string& folder, std::string_view name,
                  pictures::PictureFormat format) {
  pictures::XyzPicture picture;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.samples = std::move(frame.samples);
  const std::string file = std::string(name) + "." + std::string(pictures::ExtensionOf(format));
  return pictures::WritePicture(platform::JoinPath(folder, file), picture);
}

}  // namespace

std::string TakePictures(const sim::Wall& wall, const sim::CameraSettings& settings, int cabinets, int columns,
                         const std::string& folder, pictures::PictureFormat format) {
  if (!platform::FolderExists(folder) && !platform::CreateFolder(folder)) {
    return folder + ": the folder cannot be made (" + platform::LastErrorText() + ")";
  }
  sim::Camera camera(settings, cabinets, columns);
  for (const calibration::Pattern& pattern : calibration::kPatterns) {
    const sim::Drive drive{pattern.drive.red, pattern.drive.green, pattern.drive.blue};
    if (std::string error = Write(camera.take(wall, drive), folder, pattern.name, format); !error.empty()) return error;
  }
  if (std::string error = Write(camera.take(wall, sim::Drive{}), folder, pictures::kDarkFrame, format); !error.empty()) {
    return error;
  }
  return Write(camera.flatField(), folder, pictures::kFlatField, format);
}

}  // namespace wallctl
