// wallctl without cairo (the wallctl-minimal preset): the picture and plot jobs stay
// on the command line and say why they cannot draw.
#include "tools/wallctl/Job.h"
#include "tools/wallctl/Pictures.h"

namespace wallctl {
namespace {

JobError NotBuiltIn() { return Failure("this wallctl was built without pictures (cairo); no picture was written"); }

}  // namespace

PictureSize DrawWall(const std::vector<CabinetPicture>&, int, const std::string&, const std::string&) {
  throw NotBuiltIn();
}

PictureSize DrawHeatmap(const Heatmap&, const std::string&) { throw NotBuiltIn(); }

bool PicturesBuilt() { return false; }

PictureSize DrawRegistration(const RegistrationPicture&, const std::string&) { throw NotBuiltIn(); }

PictureSize DrawGamma(const std::vector<GammaPanel>&, const std::string&, const std::string&, const std::string&) {
  throw NotBuiltIn();
}

}  // namespace wallctl
