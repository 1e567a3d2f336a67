#pragma once
// The simulated wall's imaging colorimeter (sim/Camera.h) as a picture
// folder: what the extraction reads from a real instrument.

#include <string>
#include <vector>

#include "calibration/pictures/PictureFile.h"
#include "sim/Camera.h"

namespace wallctl {

// Writes into `folder` the pictures of white, red, green, blue (the
// measurement patterns) and black (the dark frame), each as the camera takes
// it with the wall showing it, and the camera's flat field; cabinets 0 ..
// cabinets - 1 in rows of `columns`.
struct PicturesWritten {
  std::string error;               // why not all were written; empty when they were
  std::vector<std::string> files;  // the names written, in the folder
};
PicturesWritten TakePictures(const sim::Wall& wall, const sim::CameraSettings& camera, int cabinets, int columns,
                         const std::string& folder, pictures::PictureFormat format);

}  // namespace wallctl

namespace wallctl {

// The same of the wall wallctl has loaded, with the default camera.
PicturesWritten TakeSimulatedWallPictures(int cabinets, int columns, const std::string& folder,
                                      pictures::PictureFormat format);

}  // namespace wallctl
