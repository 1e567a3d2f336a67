/*
 * Checks number arguments against a range while the command line is parsed, and turns a white's
 * text into a chromaticity or a usage error.
 */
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
        // The number must take up the whole text: "5x" and "5 " stop before the end and are
        // refused. With aboveMin the lower bound itself fails too.
        if (!(in >> number) || !in.eof() || !std::isfinite(number) || number > max || number < min ||
            (aboveMin && number == min)) {
          return "'" + value + "' is not a number " + text;
        }
        return {};
      },
      range.str());
}

calibration::Chromaticity WhiteArgument(const std::string& text) {
  std::string error;
  const std::optional<calibration::Chromaticity> white = calibration::ParseWhite(text, &error);
  if (!white) throw JobError(ExitCode::Usage, error);
  return *white;
}

}  // namespace wallctl
