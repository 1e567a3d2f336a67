/*
 * Builds the arguments that wallctl's jobs put on the CLI11 command line. AddNumber, AddCabinet
 * and AddSwitch tie a required argument to a target variable held by reference, so the target must
 * outlive parsing. A validator accepts by returning an empty string; other text it returns is the
 * refusal. The integer validators also rewrite the typed text to plain decimal before CLI11
 * converts it, so they are attached with transform, which keeps the change.
 */
#include "tools/wallctl/Job.h"

#include <optional>
#include <string_view>

#include "platform/NumberText.h"

namespace wallctl {

namespace {

// The value of a decimal (or 0x hexadecimal) text, or an empty result.
std::optional<long long> ParseNumber(const std::string& text, bool hex) {
  std::string_view digits = text;
  int base = 10;
  if (hex && (digits.starts_with("0x") || digits.starts_with("0X"))) {
    digits.remove_prefix(2);
    base = 16;
  }
  // Twelve digits, counted after a 0x prefix is gone, fit a long long in either base: twelve hex
  // digits are 48 bits. Leading zeros and a sign count too.
  if (digits.size() > 12) return std::nullopt;
  return platform::ReadNumber<long long>(digits, base);
}

// Checks a number in range and hands CLI11 its plain decimal form.
CLI::Validator NumberIn(int min, int max, bool hex) {
  const std::string range = std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
      [min, max, hex, range](std::string& text) -> std::string {
        const auto value = ParseNumber(text, hex);
        if (!value) return "'" + text + "' is not a number" + (hex ? " (decimal or 0x hex)" : "");
        if (*value < min || *value > max) return "'" + text + "' is outside " + range;
        // With hex allowed, "0x1F" is read as 31 and goes on as "31", so CLI11's own conversion
        // never sees the prefix.
        text = std::to_string(*value);
        return {};
      },
      hex ? range + " or 0x hex" : range);
}

}  // namespace

CLI::App* AddGroup(CLI::App& app, const std::string& name, const std::string& description) {
  CLI::App* group = app.add_subcommand(name, description);
  group->require_subcommand(1);
  return group;
}

CLI::Option* AddNumber(CLI::App* app, const std::string& name, int& target, int min, int max,
                       const std::string& description, bool hex) {
  return app->add_option(name, target, description)->required()->transform(NumberIn(min, max, hex));
}

CLI::Validator InRange(double min, double max) {
  const std::string range = "from " + platform::ShortestText(min) + " to " + platform::ShortestText(max);
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        const std::optional<double> value = platform::ReadNumber<double>(text);
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
        // too.
        if (!value || !(*value >= min && *value <= max)) return "'" + text + "' is not a number " + range;
        return {};
      },
      range);
}

CLI::Validator CabinetId(bool allowAll) {
  const std::string range = "0 to " + std::to_string(kMaxCabinetId);
  CLI::Validator cabinet(
      [allowAll, range](std::string& text) -> std::string {
        // The word must become a number here, since the target is an int. Without allowAll it
        // falls through to ParseNumber and is refused like other text.
        if (allowAll && text == "all") {
          text = std::to_string(kAllCabinets);
          return {};
        }
        const auto value = ParseNumber(text, false);
        if (!value || *value < 0 || *value > kMaxCabinetId) {
          return "cabinet '" + text + "' is not " + range + (allowAll ? " or 'all'" : "");
        }
        text = std::to_string(*value);
        return {};
      },
      allowAll ? range + " or all" : range);
  return cabinet;
}

CLI::Option* AddCabinet(CLI::App* app, int& target, bool allowAll, const std::string& description) {
  return app->add_option("cabinet", target, description)->required()->transform(CabinetId(allowAll));
}

// The membership check runs before the function that stores the state, so a false target means
// "off" was typed, not some misspelling.
CLI::Option* AddSwitch(CLI::App* app, bool& target) {
  return app
      ->add_option_function<std::string>(
          "state", [&target](const std::string& state) { target = state == "on"; }, "on or off")
      ->required()
      ->check(CLI::IsMember({"on", "off"}));
}

std::string CabinetName(int cabinetId) {
  return cabinetId == kAllCabinets ? "all cabinets" : "cabinet " + std::to_string(cabinetId);
}

}  // namespace wallctl
