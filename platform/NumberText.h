#pragma once
// Numbers in text as the wall's files and command line hold them: a number
// is the whole text (no '+', no spaces, nothing after it), and a double is
// written in the shortest text that reads back as the same double.
// Header only and standard library only, so that any part may use it.

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace platform {

// The whole of `text` as a Number (whole numbers in `base`); nothing when it
// is empty, holds anything else or does not fit.
template <typename Number>
std::optional<Number> ReadNumber(std::string_view text, int base = 10) {
  Number value{};
  const char* end = text.data() + text.size();
  std::from_chars_result read;
  if constexpr (std::is_floating_point_v<Number>) {
    read = std::from_chars(text.data(), end, value);
  } else {
    read = std::from_chars(text.data(), end, value, base);
  }
  if (text.empty() || read.ec != std::errc{} || read.ptr != end) return std::nullopt;
  return value;
}

// The shortest text that reads back as the same double.
inline std::string ShortestText(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return {text.data(), result.ptr};
}

}  // namespace platform
