#pragma once
// What an imaging colorimeter records: per camera pixel the CIE 1931 X, Y
// and Z in cd/m², rows from the top, each row from the left.

#include <cstddef>
#include <vector>

namespace pictures {

constexpr int kChannels = 3;  // X, Y, Z

struct XyzPicture {
  int width = 0;
  int height = 0;
  std::vector<float> samples;  // width * height pixels of X, Y, Z

  XyzPicture() = default;
  XyzPicture(int w, int h)
      : width(w), height(h), samples(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * kChannels) {}

  std::size_t index(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * kChannels;
  }
  float* pixel(int x, int y) { return samples.data() + index(x, y); }
  const float* pixel(int x, int y) const { return samples.data() + index(x, y); }
};

}  // namespace pictures
