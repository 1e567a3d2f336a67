// The host's view of the image, from the format table.
#include "quillon/ImageView.h"

#include "quillon/ImageFormat.h"

namespace quillon::view {

// The header takes its sizes from the object's own arrays; this stops the build if they drift from
// the format table.
static_assert(kImageSize == image::kImageSize && kMaxModes == image::mode_header::MaxModes &&
              kGammaSets == image::gamma::Sets && kGammaColours == image::gamma::Colours &&
              kGammaEntries == image::gamma::HighEntries);

const int kMaxGammaValue = image::gamma::MaxValue;

bool HoldsVersion(const Quillon& quillon) { return (quillon.MainHeader.Flags & image::header::HasVersion) != 0; }

// The range check comes first because GammaFlags has just three entries; a set outside 0..2 counts
// as not held.
bool HoldsGammaSet(const Quillon& quillon, int set) {
  return set >= 0 && set < kGammaSets && (quillon.MainHeader.Flags & image::header::GammaFlags[set]) != 0;
}

bool HoldsModes(const Quillon& quillon) { return (quillon.MainHeader.Flags & image::header::HasModes) != 0; }

}  // namespace quillon::view
