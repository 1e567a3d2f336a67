// The image parser over arbitrary bytes: an input is the start of an image,
// the rest reads as erased EEPROM, the way a short bin file loads. Besides
// the sanitizers' checks, the parsed members must stay within their bounds.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/Require.h"
#include "quillon/ImageFormat.h"
#include "quillon/Quillon.h"

namespace {

namespace fmt = quillon::image;

void CheckMembers(const Quillon& q) {
  Require(q.VersionSection.Length >= 0 && q.VersionSection.Length <= fmt::version::MaxLength);
  Require(q.VersionSection.Text[fmt::version::MaxLength] == 0);
  Require(q.ModeHeader.Count >= 0 && q.ModeHeader.Count <= fmt::mode_header::MaxModes);
  for (const auto& mode : q.Modes) Require(mode.PairCount >= 0 && mode.PairCount <= fmt::mode::MaxPairs);
  for (const auto& set : q.GammaTables) {
    for (const auto& table : set) {
      for (int value : table) Require(value >= 0 && value <= fmt::gamma::MaxValue);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto quillon = std::make_unique<Quillon>();
  Quillon& q = *quillon;
  const std::size_t used = size < sizeof q.Image ? size : sizeof q.Image;
  std::memcpy(q.Image, data, used);
  std::memset(q.Image + used, fmt::kErased, sizeof q.Image - used);
  q.PasingEEPROM();
  CheckMembers(q);
  return 0;
}
