#include "tools/wallctl/CalibrationArguments.h"

#include <cmath>
#include <sstream>

#include "tools/wallctl/Job.h"

namespace wallctl {

CLI::Validator FiniteIn(double min, double max, bool aboveMin) {
  std::ostringstream range;
  range << (aboveMin ? "above " : "from ") << min << (aboveMin ? " and at most " : " to ") << max;
  return CLI::Validator(
      [min, max, aboveMin, text = range.str()](std::string& value) -> std::string {
        std::istringstream in(value);
        double number = 0;
        if (!(in >> number) || !in.eof() || !std::isfinite(number) || number > max || number < min ||
            (aboveMin && number == min)) {
          return "'" + value + "' is not a number " + text;
        }
        return {};
      },
      range.str());
}

std::optional<calibration::Chromaticity> ParseWhite(const std::string& text) {
  std::istringstream in(text);
  calibration::Chromaticity xy;
  char comma = 0;
  if (!(in >> xy.x >> comma >> xy.y) || comma != ',' || !in.eof()) return std::nullopt;
  return xy;
}

calibration::Chromaticity WhiteArgument(const std::string& text) {
  const std::optional<calibration::Chromaticity> white = ParseWhite(text);
  if (!white) throw JobError(ExitCode::Usage, "--white: give the chromaticity as x,y, e.g. 0.3127,0.3290");
  if (!calibration::IsValidChromaticity(*white)) {
    throw JobError(ExitCode::Usage, "--white " + text + " is not a chromaticity a light can have (x > 0, " +
                                        "y > 0 and not vanishingly small, x + y < 1)");
  }
  return *white;
}

}  // namespace wallctl
