#pragma once
// The simulated wall's imaging colorimeter (sim/Camera.h) as a picture
// folder: what the extraction reads from a real instrument.

#include <string>

#include "calibration/pictures/PictureFile.h"
#include "sim/Camera.h"

namespace wallctl {

// Writes into `folder` the pictures of white, red, green, blue (the
// measurement patterns) and black (the dark frame), each as the camera takes
// it with the wall showing it, and the camera's flat field; cabinets 0 ..
// cabinets - 1 in rows of `columns`. Returns the reason it cannot, empty when
// written.
std::string TakePictures(const sim::Wall& wall, const sim::CameraSettings& camera, int cabinets, int columns,
                         const std::string& folder, pictures::PictureFormat format);

}  // namespace wallctl
