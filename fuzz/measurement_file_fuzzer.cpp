// The measurement file readers over arbitrary text: the first byte picks the
// reader (even: CSV, odd: CGATS through LittleCMS), the rest is the file.
// Besides the sanitizers' checks: a file that reads gives every reading of
// the one-cabinet wall, each a valid XYZ, and its CSV written back reads
// back to the same readings.
#include <cstdint>
#include <fstream>
#include <string>

#include "calibration/files/MeasurementFile.h"
#include "fuzz/Require.h"

namespace {

constexpr measurements::Wall kWall{1};

bool Same(const calibration::Xyz& a, const calibration::Xyz& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

void CheckRead(const measurements::Measurements& m) {
  Require(m.modules.size() == static_cast<std::size_t>(kWall.cabinetCount * measurements::kModulesPerCabinet));
  for (std::size_t i = 0; i < m.modules.size(); ++i) {
    const calibration::Readings& r = m.modules[i].readings;
    Require(m.modules[i].id.cabinet == static_cast<int>(i) / measurements::kModulesPerCabinet);
    Require(m.modules[i].id.module == static_cast<int>(i) % measurements::kModulesPerCabinet);
    for (const calibration::Xyz& xyz : {r.white, r.red, r.green, r.blue}) {
      Require(calibration::IsValidXyz(xyz));
    }
  }
  Require(measurements::WriteMeasurementCsv("measurement-fuzz-again.csv", m).empty());
  const measurements::MeasurementRead again = measurements::ReadMeasurementCsv("measurement-fuzz-again.csv", kWall);
  Require(again.ok());
  for (std::size_t i = 0; i < m.modules.size(); ++i) {
    const calibration::Readings& a = m.modules[i].readings;
    const calibration::Readings& b = again.measurements.modules[i].readings;
    Require(Same(a.white, b.white) && Same(a.red, b.red) && Same(a.green, b.green) && Same(a.blue, b.blue));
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
