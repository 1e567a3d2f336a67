// The report an engineer hands over: one HTML file with its pictures inside.
#include <string_view>

#include "tools/wallctl/CalibrationReport.h"

namespace wallctl {
namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as one 24-bit group and cuts it into four 6-bit digits, high bits
// first. A short last group is filled with zero bits, and "=" stands in for each digit that has no
// byte behind it: the single byte 0x41 gives 16, 16 and then padding, "QQ==". Empty input gives an
// empty text.
std::string Base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // The casts matter where char is signed: a second or third byte from 0x80 up would be
    // sign-extended and overwrite the bits of the bytes before it.
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Digits[(group >> 18) & 63];
    out += kBase64Digits[(group >> 12) & 63];
    out += left > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
    out += left > 2 ? kBase64Digits[group & 63] : '=';
  }
  return out;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// `summary` must hold "lines" as a list of texts, since the lookup on a const object does not
// check for a missing key. The texts and titles go through Escaped; Base64 output needs no
// escaping inside the quoted src attribute.
std::string HtmlReport(const nlohmann::json& summary, const std::vector<std::string>& figureLines,
                       const std::vector<std::pair<std::string, std::string>>& pngs) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Wall calibration report</title>\n"
      "<style>body{font-family:sans-serif;margin:2em;background:#fafafa}pre{background:#fff;padding:1em;"
      "border:1px solid #ddd}img{max-width:100%;border:1px solid #ccc;margin:0.5em 0}</style></head><body>\n"
      "<h1>Wall calibration report</h1>\n<pre>";
  for (const auto& line : summary["lines"]) html += Escaped(line.get<std::string>()) + "\n";
  html += "\n";
  for (const std::string& line : figureLines) html += Escaped(line) + "\n";
  html += "</pre>\n";
  for (const auto& [title, png] : pngs) {
    html += "<h2>" + Escaped(title) + "</h2>\n<img alt=\"" + Escaped(title) + "\" src=\"data:image/png;base64," +
            Base64(png) + "\">\n";
  }
  html += "</body></html>\n";
  return html;
}

}  // namespace wallctl
