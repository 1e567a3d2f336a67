#pragma once
// The solver fuzzer's input as bytes: the options, then each module's
// readings as raw doubles and its gains as bytes, so that every bit pattern
// of a reading (NaN, infinities, subnormals, the largest doubles) reaches the
// solver. Modules are numbered cabinet by cabinet in input order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "calibration/Solver.h"

namespace solverinput {

enum Flag : std::uint8_t { kWhite = 1, kLuminance = 2, kClip = 4 };

using formats::kModulesPerCabinet;
constexpr std::size_t kOptionBytes = 1 + 4 * sizeof(double);  // flags, white x and y, luminance, clip
constexpr std::size_t kModuleBytes = 12 * sizeof(double) + 3;  // four XYZ readings, three gains
// Enough for a few cabinets; more would only slow the fuzzer.
constexpr std::size_t kMaxModules = 72;

struct Case {
  calibration::SolverOptions options;
  std::vector<calibration::ModuleInput> modules;
};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  double Double() {
    double value = 0;
    std::memcpy(&value, data_, sizeof value);
    Skip(sizeof value);
    return value;
  }
  std::uint8_t Byte() {
    const std::uint8_t value = *data_;
    Skip(1);
    return value;
  }
  std::size_t left() const { return left_; }

 private:
  void Skip(std::size_t n) {
    data_ += n;
    left_ -= n;
  }
  const std::uint8_t* data_;
  std::size_t left_;
};

inline calibration::Xyz ReadXyz(Reader& in) {
  const double x = in.Double();
  const double y = in.Double();
  return {x, y, in.Double()};
}

// Gains as the bytes give them, 0..255, so that out-of-range gains are fed too.
inline Case Decode(const std::uint8_t* data, std::size_t size) {
  Case c;
  if (size < kOptionBytes) return c;
  Reader in(data, size);
  const std::uint8_t flags = in.Byte();
  const double x = in.Double();
  const double y = in.Double();
  const double luminance = in.Double();
  const double clip = in.Double();
  if (flags & kWhite) c.options.white = calibration::Chromaticity{x, y};
  if (flags & kLuminance) c.options.luminance = luminance;
  if (flags & kClip) c.options.clipPercent = clip;
  while (in.left() >= kModuleBytes && c.modules.size() < kMaxModules) {
    calibration::ModuleInput m;
    const int index = static_cast<int>(c.modules.size());
    m.id = {index / kModulesPerCabinet, index % kModulesPerCabinet};
    m.readings.white = ReadXyz(in);
    m.readings.red = ReadXyz(in);
    m.readings.green = ReadXyz(in);
    m.readings.blue = ReadXyz(in);
    const int red = in.Byte();
    const int green = in.Byte();
    m.gains = {red, green, in.Byte()};
    c.modules.push_back(m);
  }
  return c;
}

inline void PutDouble(std::string& out, double value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof bytes);
}

inline std::string Encode(const Case& c) {
  std::string out;
  const std::uint8_t flags = (c.options.white ? kWhite : 0) | (c.options.luminance ? kLuminance : 0) |
                             (c.options.clipPercent > 0 ? kClip : 0);
  out += static_cast<char>(flags);
  PutDouble(out, c.options.white ? c.options.white->x : 0);
  PutDouble(out, c.options.white ? c.options.white->y : 0);
  PutDouble(out, c.options.luminance.value_or(0));
  PutDouble(out, c.options.clipPercent);
  for (const calibration::ModuleInput& m : c.modules) {
    for (const calibration::Xyz& xyz : {m.readings.white, m.readings.red, m.readings.green, m.readings.blue}) {
      PutDouble(out, xyz.X);
      PutDouble(out, xyz.Y);
      PutDouble(out, xyz.Z);
    }
    for (const int gain : {m.gains.red, m.gains.green, m.gains.blue}) out += static_cast<char>(gain);
  }
  return out;
}

}  // namespace solverinput
