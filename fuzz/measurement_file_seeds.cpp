// Writes the measurement file fuzzer's seed corpus into the folder given: a
// one-cabinet wall as CSV (LF and CR LF) and as CGATS (LF and bare CR), each
// with and without the gains the readings were taken at, behind the byte that
// picks its reader.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "calibration/files/MeasurementFile.h"
#include "fuzz/SeedMain.h"

namespace {

// The fuzz target looks only at this byte's parity, so any even value would pick the CSV reader
// and any odd one CGATS.
constexpr char kCsv = 0;
constexpr char kCgats = 1;
constexpr const char* kPatterns[] = {"white", "red", "green", "blue"};

// Each module and pattern gets its own values, all above zero: module 2, pattern 3 has base 24 and
// gives 24.25, 24.333... and 0.024. The third has no finite binary or decimal form, so the seeds
// carry long fractions.
calibration::Xyz ValueOf(int module, int pattern) {
  const double base = 10.0 * module + pattern + 1;
  return {base + 0.25, base + 1.0 / 3.0, base * 1e-3};
}

// For modules 0 to 23, red falls from 127 to 104 and blue rises from 0 to 23, so module 0 touches
// both ends of the gain range the fuzz target requires.
calibration::Gains GainsOf(int module) { return {127 - module, 100, module}; }

measurements::Measurements Cabinet(bool withGains) {
  measurements::Measurements m;
  m.wall = {1};
  for (int module = 0; module < measurements::kModulesPerCabinet; ++module) {
    measurements::ModuleMeasurement mm;
    mm.id = {0, module};
    mm.readings = {ValueOf(module, 0), ValueOf(module, 1), ValueOf(module, 2), ValueOf(module, 3)};
    if (withGains) mm.takenAt = GainsOf(module);
    m.modules.push_back(mm);
  }
  return m;
}

std::string Cgats(const char* end, bool withGains) {
  std::ostringstream out;
  // 17 significant digits are enough for a double to read back as the same double.
  out.precision(17);
  // The field count has to match the names listed after it: the sample name and X, Y, Z make 4,
  // the three gains make 7.
  out << "CGATS.17" << end << "NUMBER_OF_FIELDS " << (withGains ? 7 : 4) << end << "BEGIN_DATA_FORMAT" << end
      << "SAMPLE_NAME XYZ_X XYZ_Y XYZ_Z" << (withGains ? " GAIN_RED GAIN_GREEN GAIN_BLUE" : "") << end
      << "END_DATA_FORMAT" << end << "NUMBER_OF_SETS " << 4 * measurements::kModulesPerCabinet << end << "BEGIN_DATA"
      << end;
  for (int module = 0; module < measurements::kModulesPerCabinet; ++module) {
    for (int p = 0; p < 4; ++p) {
      const calibration::Xyz v = ValueOf(module, p);
      out << "\"0-" << module << '-' << kPatterns[p] << "\" " << v.X << ' ' << v.Y << ' ' << v.Z;
      if (withGains) {
        // There is one row per pattern, so a module's gains repeat on its four rows.
        const calibration::Gains g = GainsOf(module);
        out << ' ' << g.red << ' ' << g.green << ' ' << g.blue;
      }
      out << end;
    }
  }
  out << "END_DATA" << end;
  return out.str();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
  // same line feed again and never end. An empty from would not end either.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool WriteSeed(const std::string& folder, const std::string& name, char reader, const std::string& text) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << reader << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  return SeedMain(argc, argv, [](const std::string& folder) {
    bool ok = true;
    for (const bool withGains : {false, true}) {
      const std::string path = folder + "/cabinet.csv.tmp";
      // The CSV comes from the project's own writer, through a temporary file that is removed so
      // that it does not become a seed itself.
      if (!measurements::WriteMeasurementCsv(path, Cabinet(withGains)).empty()) return false;
      std::ifstream in(path, std::ios::binary);
      const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      in.close();
      std::remove(path.c_str());
      // Reducing to LF first makes both variants independent of the line ends the writer uses, and
      // keeps the CR LF one from getting "\r\r\n".
      const std::string lf = Replaced(csv, "\r\n", "\n");
      const std::string suffix = withGains ? "-gains" : "";
      // The call stands before && ok, so a failed seed does not stop the later ones from being
      // written.
      ok = WriteSeed(folder, "csv-lf" + suffix, kCsv, lf) && ok;
      ok = WriteSeed(folder, "csv-crlf" + suffix, kCsv, Replaced(lf, "\n", "\r\n")) && ok;
      ok = WriteSeed(folder, "cgats-lf" + suffix, kCgats, Cgats("\n", withGains)) && ok;
      ok = WriteSeed(folder, "cgats-cr" + suffix, kCgats, Cgats("\r", withGains)) && ok;
    }
    return ok;
  });
}
