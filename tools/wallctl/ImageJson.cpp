/*
 * Turns a JSON description into a bin image file. BuildImageFromJson parses the text, has
 * DescriptionReader check it and convert it to an ImageContent, passes that to the image writer
 * and puts the bytes on disk as the last step. Whatever is wrong with the description is thrown as
 * a Failure before then, so a bad description leaves an existing image file as it was. The reader
 * works from the top down and hands each level its path, so that a complaint can name the exact
 * field.
 */
#include "tools/wallctl/ImageJson.h"

#include <cmath>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "formats/DumpFiles.h"
#include "imagewriter/ImageWriter.h"
#include "platform/Files.h"
#include "tools/wallctl/ImageSummary.h"
#include "tools/wallctl/InputFiles.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/Report.h"

namespace wallctl {
namespace {

using nlohmann::json;

// Keep this a whole number: the complaint in curve shows it cast to int, which would cut off a
// fraction.
constexpr double kMaxExponent = 10.0;

// Every complaint names the field, as a path into the description.
class DescriptionReader {
 public:
  explicit DescriptionReader(std::string file) : file_(std::move(file)) {}

  // A key that is left out leaves its part of the content unset. The first problem ends the
  // reading, so one run reports one complaint.
  imagewriter::ImageContent read(const json& root) {
    expectObject(root, "", {"version", "gamma", "modes"});
    imagewriter::ImageContent content;
    if (root.contains("version")) content.version = versionText(root["version"]);
    if (root.contains("gamma")) readGamma(root["gamma"], content);
    if (root.contains("modes")) {
      const json& modes = root["modes"];
      if (!modes.is_array() || modes.size() > static_cast<size_t>(imagewriter::kMaxModes)) {
        fail("modes", "a list of at most " + std::to_string(imagewriter::kMaxModes) + " modes");
      }
      // Makes the list exist even when it has no entries: "modes": [] is thus passed on
      // differently from a description without the key.
      content.modes.emplace();
      for (size_t i = 0; i < modes.size(); ++i) content.modes->push_back(readMode(modes[i], "modes[" + std::to_string(i) + "]"));
    }
    return content;
  }

 private:
  // Does not return, which the callers count on: they use the value right after the check without
  // an else. An empty path stands for the description as a whole.
  [[noreturn]] void fail(const std::string& path, const std::string& expected) const {
    throw Failure(file_ + ": " + (path.empty() ? "the description" : path) + " must be " + expected);
  }

  // Rejects unknown keys, so a misspelt one is reported instead of being silently left out of the
  // image. Missing keys are not looked at here; callers that need one test for it themselves. The
  // set keeps the known keys in alphabetical order in the message.
  void expectObject(const json& value, const std::string& path, std::set<std::string> keys) const {
    if (!value.is_object()) fail(path, "an object");
    for (const auto& [key, member] : value.items()) {
      if (!keys.contains(key)) {
        std::string known;
        for (const std::string& k : keys) known += (known.empty() ? "" : ", ") + k;
        fail(path.empty() ? key : path + "." + key, "one of: " + known + " (unknown key)");
      }
    }
  }

  // The EEPROM's version check and the dump named after the text must both
  // take it, or the image would be written and then neither checked nor kept.
  std::string versionText(const json& value) const {
    const std::string version = text(value, "version", imagewriter::kMaxVersionLength);
    const formats::dump::NameProblem problem = formats::dump::CheckName(version);
    if (problem != formats::dump::NameProblem::None) {
      throw Failure(file_ + ": version '" + Printable(version) + "' cannot be the image's version text: " +
                    std::string(formats::dump::NameProblemText(problem)));
    }
    return version;
  }

  std::string text(const json& value, const std::string& path, int maxLength) const {
    // The length is counted in bytes, so a character outside ASCII takes up more than one of the
    // allowed number.
    if (!value.is_string() || value.get<std::string>().size() > static_cast<size_t>(maxLength)) {
      fail(path, "a text of at most " + std::to_string(maxLength) + " characters");
    }
    return value.get<std::string>();
  }

  // A number, or a text in 0x hexadecimal, within 0..max.
  long long number(const json& value, const std::string& path, long long max) const {
    // Starts out of range, so that a fraction, a badly formed text or a value of another type all
    // end in the one complaint below.
    long long n = -1;
    if (value.is_number_integer()) {
      // An unsigned number too large for long long turns negative here and is refused by the range
      // check.
      n = value.get<long long>();
    } else if (value.is_string()) {
      const std::string s = value.get<std::string>();
      // At least one digit and at most eight may follow the prefix, so the conversion below can
      // neither fail nor overflow. "0x0097" gives 151, while "0x" and "97" are refused.
      if (s.size() > 2 && s.size() <= 10 && (s.starts_with("0x") || s.starts_with("0X")) &&
          s.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
        n = std::stoll(s.substr(2), nullptr, 16);
      }
    }
    if (n < 0 || n > max) fail(path, "a number 0 to " + std::to_string(max) + " (or a \"0x\" text)");
    return n;
  }

  imagewriter::GammaTable curve(const json& value, const std::string& path) const {
    expectObject(value, path, {"exponent", "table"});
    imagewriter::GammaTable table{};
    // The two are equal when both keys are there or neither is, and both cases are refused.
    if (value.contains("exponent") == value.contains("table")) fail(path, "either an exponent or a table");
    if (value.contains("exponent")) {
      const json& e = value["exponent"];
      if (!e.is_number() || e.get<double>() <= 0 || e.get<double>() > kMaxExponent) {
        fail(path + ".exponent", "a number above 0, at most " + std::to_string(static_cast<int>(kMaxExponent)));
      }
      const double exponent = e.get<double>();
      // Spreads the index over 0 to 1, so the first entry is 0 and the last is the full value for
      // any allowed exponent. With exponent 1, entry 1 is 262143 / 4095 = 64.02, rounded to 64.
      for (int i = 0; i < imagewriter::kGammaEntries; ++i) {
        const double x = static_cast<double>(i) / (imagewriter::kGammaEntries - 1);
        table[static_cast<size_t>(i)] =
            static_cast<std::uint32_t>(std::lround(imagewriter::kMaxGammaValue * std::pow(x, exponent)));
      }
      return table;
    }
    const json& entries = value["table"];
    // The size must match exactly: the loop below writes one table entry for each value in the
    // list and has no other bound.
    if (!entries.is_array() || entries.size() != static_cast<size_t>(imagewriter::kGammaEntries)) {
      fail(path + ".table", "a list of " + std::to_string(imagewriter::kGammaEntries) + " values");
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      table[i] = static_cast<std::uint32_t>(
          number(entries[i], path + ".table[" + std::to_string(i) + "]", imagewriter::kMaxGammaValue));
    }
    return table;
  }

  void readGamma(const json& gamma, imagewriter::ImageContent& content) const {
    expectObject(gamma, "gamma", {kGammaSetNames[0], kGammaSetNames[1], kGammaSetNames[2]});
    for (int slot = 0; slot < imagewriter::kGammaSlots; ++slot) {
      const std::string name = kGammaSetNames[slot];
      if (!gamma.contains(name)) continue;
      const json& set = gamma[name];
      const std::string path = "gamma." + name;
      imagewriter::GammaSet tables;
      // One curve for all three colours, or one per colour.
      if (set.is_object() && set.contains(kColourNames[0])) {
        expectObject(set, path, {kColourNames[0], kColourNames[1], kColourNames[2]});
        for (const char* colour : kColourNames) {
          if (!set.contains(colour)) fail(path, "a curve for each of red, green and blue");
        }
        tables.red = curve(set[kColourNames[0]], path + ".red");
        tables.green = curve(set[kColourNames[1]], path + ".green");
        tables.blue = curve(set[kColourNames[2]], path + ".blue");
      } else {
        tables.red = tables.green = tables.blue = curve(set, path);
      }
      content.gamma[static_cast<size_t>(slot)] = tables;
    }
  }

  // Fields that are left out keep the defaults of imagewriter::Mode.
  imagewriter::Mode readMode(const json& value, const std::string& path) const {
    expectObject(value, path, {"name", "descriptor", "flags", "writes"});
    imagewriter::Mode mode;
    if (value.contains("name")) mode.name = text(value["name"], path + ".name", imagewriter::kNameLength);
    if (value.contains("descriptor")) {
      const json& descriptor = value["descriptor"];
      // The number of bytes comes from the array in Mode, so check and message follow if its size
      // changes. The same check keeps the loop below inside the array.
      if (!descriptor.is_array() || descriptor.size() != mode.descriptor.size()) {
        fail(path + ".descriptor", "a list of " + std::to_string(mode.descriptor.size()) + " bytes");
      }
      for (size_t i = 0; i < descriptor.size(); ++i) {
        mode.descriptor[i] =
            static_cast<std::uint8_t>(number(descriptor[i], path + ".descriptor[" + std::to_string(i) + "]", 0xFF));
      }
    }
    if (value.contains("flags")) {
      const json& flags = value["flags"];
      const std::string flagsPath = path + ".flags";
      expectObject(flags, flagsPath, {"option0", "target1", "device0", "device1"});
      const std::pair<const char*, std::uint8_t> bits[] = {{"option0", imagewriter::mode_flag::Option0},
                                                           {"target1", imagewriter::mode_flag::UseTGAM1},
                                                           {"device0", imagewriter::mode_flag::UseDGAM0},
                                                           {"device1", imagewriter::mode_flag::UseDGAM1}};
      for (const auto& [name, bit] : bits) {
        if (!flags.contains(name)) continue;
        if (!flags[name].is_boolean()) fail(flagsPath + "." + name, "true or false");
        // The cast is there because | works on int. A flag given as false has the same effect as
        // one left out.
        if (flags[name].get<bool>()) mode.flags = static_cast<std::uint8_t>(mode.flags | bit);
      }
    }
    if (value.contains("writes")) {
      const json& writes = value["writes"];
      if (!writes.is_array() || writes.size() > static_cast<size_t>(imagewriter::kMaxWrites)) {
        fail(path + ".writes", "a list of at most " + std::to_string(imagewriter::kMaxWrites) + " register writes");
      }
      for (size_t i = 0; i < writes.size(); ++i) {
        const std::string writePath = path + ".writes[" + std::to_string(i) + "]";
        if (!writes[i].is_array() || writes[i].size() != 2) fail(writePath, "a pair [register, value]");
        // The limit of 0xFFFF passed to number is what makes the narrowing casts lossless; change
        // the two together.
        mode.writes.push_back({static_cast<std::uint16_t>(number(writes[i][0], writePath + "[0]", 0xFFFF)),
                               static_cast<std::uint16_t>(number(writes[i][1], writePath + "[1]", 0xFFFF))});
      }
    }
    return mode;
  }

  std::string file_;
};

// The JSON library's message without its "[json.exception.parse_error.101] "
// tag: the engineer needs what is wrong and where, not the library's name.
std::string WithoutLibraryTag(const json::exception& error) {
  const std::string_view text = error.what();
  // The tag ends at the first "] ", and the text goes on two characters later. A message that does
  // not start with the tag, or has no end to it, is kept whole.
  const size_t tagEnd = text.starts_with("[json.exception.") ? text.find("] ") : std::string_view::npos;
  return std::string(tagEnd == std::string_view::npos ? text : text.substr(tagEnd + 2));
}

json ParseDescription(const std::string& path) {
  RequireReadableFile(path, "description");
  std::ifstream input(path, std::ios::binary);
  // The system's error text is fetched straight after the failed open, before another call can
  // replace it.
  if (!input) throw Failure("cannot read the description " + path + ": " + platform::LastErrorText());
  try {
    return json::parse(input);
  } catch (const json::out_of_range& error) {
    // out_of_range derives from json::exception, so it has to be caught first or this case would
    // be reported as "not JSON". A number such as 1e999 is well-formed JSON but does not fit a
    // double.
    throw Failure(path + ": a number is out of range: " + WithoutLibraryTag(error));
  } catch (const json::exception& error) {
    throw Failure(path + " is not JSON: " + WithoutLibraryTag(error));
  }
}

}  // namespace

void BuildImageFromJson(const std::string& descriptionPath, const std::string& imagePath) {
  const json root = ParseDescription(descriptionPath);
  const imagewriter::BuildResult built = imagewriter::BuildImage(DescriptionReader(descriptionPath).read(root));
  // The image writer has checks of its own; a result without an image carries the reason in
  // `error`.
  if (!built.image) throw Failure(descriptionPath + ": " + built.error);
  const auto& bytes = built.image->bytes;
  std::string reason;
  // The bytes are passed as a view into `built`, which stays alive until the file has been
  // written.
  if (!platform::ReplaceWholeFile(imagePath, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &reason)) {
    throw Failure("cannot write the image " + imagePath + ": " + reason);
  }
}

}  // namespace wallctl
