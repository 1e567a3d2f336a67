// The image parser over arbitrary bytes: an input is the start of an image,
// the rest reads as erased EEPROM, the way a short bin file loads. Besides
// the sanitizers' checks, the parsed members must stay within their bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "quillon/Quillon.h"

namespace {

constexpr int kMaxModes = 10;
constexpr int kMaxPairs = 255;
constexpr int kMaxGammaValue = (1 << 18) - 1;

void Require(bool holds) {
  if (!holds) std::abort();
}

void CheckMembers(const Quillon& q) {
  Require(q.VersionSection.Length >= 0 && q.VersionSection.Length <= 255);
  Require(q.VersionSection.Text[255] == 0);
  Require(q.ModeHeader.Count >= 0 && q.ModeHeader.Count <= kMaxModes);
  for (const auto& mode : q.Modes) Require(mode.PairCount >= 0 && mode.PairCount <= kMaxPairs);
  for (const auto& set : q.GammaTables) {
    for (const auto& table : set) {
      for (int value : table) Require(value >= 0 && value <= kMaxGammaValue);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto quillon = std::make_unique<Quillon>();
  Quillon& q = *quillon;
  const std::size_t used = size < sizeof q.Image ? size : sizeof q.Image;
  std::memcpy(q.Image, data, used);
  std::memset(q.Image + used, 0xFF, sizeof q.Image - used);
  q.PasingEEPROM();
  CheckMembers(q);
  return 0;
}
