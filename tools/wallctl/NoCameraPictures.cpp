// wallctl without the picture libraries (libtiff, OpenEXR, OpenCV) or the
// simulated wall: the picture jobs stay on the command line and say why they
// cannot run.
#include "tools/wallctl/CameraJobs.h"

namespace wallctl {
namespace {

JobError NotBuiltIn() {
  return Failure("this wallctl was built without the picture libraries (libtiff, OpenEXR, OpenCV); "
                 "no picture was read or written");
}

}  // namespace

PicturesTaken TakeWallPictures(Session&, const PictureOptions&, int) { throw NotBuiltIn(); }

PictureMeasurements MeasurementsFromPictures(const std::string&, int) { throw NotBuiltIn(); }

PictureRegistrationJob::Result PictureRegistrationJob::Run(Session&, const Options&, const Plan&) { throw NotBuiltIn(); }

}  // namespace wallctl
