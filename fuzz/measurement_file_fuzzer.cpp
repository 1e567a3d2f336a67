// The measurement file readers over arbitrary text: the first byte picks the
// reader (even: CSV, odd: CGATS through LittleCMS), the rest is the file.
// Besides the sanitizers' checks: a file that reads gives every reading of
// the one-cabinet wall, in wall order, each a valid XYZ, and gains in range
// for every module or for none.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "calibration/files/MeasurementFile.h"
#include "fuzz/Require.h"

namespace {

const measurements::Wall kWall{1};

bool InRange(int gain) { return gain >= 0 && gain <= calibration::kMaxGain; }

void CheckRead(const measurements::Measurements& m) {
  Require(m.modules.size() == static_cast<std::size_t>(kWall.cabinetCount * measurements::kModulesPerCabinet));
  for (std::size_t i = 0; i < m.modules.size(); ++i) {
    const std::optional<calibration::Gains>& g = m.modules[i].takenAt;
    Require(g.has_value() == m.modules[0].takenAt.has_value());
    Require(!g || (InRange(g->red) && InRange(g->green) && InRange(g->blue)));
    const calibration::Readings& r = m.modules[i].readings;
    Require(m.modules[i].id.cabinet == static_cast<int>(i) / measurements::kModulesPerCabinet);
    Require(m.modules[i].id.module == static_cast<int>(i) % measurements::kModulesPerCabinet);
    for (const calibration::Xyz& xyz : {r.white, r.red, r.green, r.blue}) {
      Require(calibration::IsValidXyz(xyz));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool csv = data[0] % 2 == 0;
  const std::string path = csv ? "measurement-fuzz-input.csv" : "measurement-fuzz-input.txt";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1),
                                              static_cast<std::streamsize>(size - 1));
  const measurements::MeasurementRead read =
      csv ? measurements::ReadMeasurementCsv(path, kWall) : measurements::ReadMeasurementCgats(path, kWall);
  if (read.ok()) {
    CheckRead(read.measurements);
  } else {
    Require(!read.error.empty() && read.measurements.modules.empty());
  }
  return 0;
}
