// Bin images: inspect, build from JSON, plot the gamma curves.
#include "tools/wallctl/ImageJson.h"
#include "tools/wallctl/ImageSummary.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Pictures.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"

namespace wallctl {
namespace {

// Writes the JSON of DescribeImage as text, so what inspect tells and its JSON rest on the same
// description. A key renamed there has to be renamed here too.
Lines DescribeLines(const nlohmann::json& image) {
  Lines lines;
  const auto& header = image["header"];
  lines.push_back(Line("header: flags ", Hex8(header["flags"]), ", version at ", header["versionOffset"],
             ", modes at ", header["modeHeaderOffset"]));
  // Keeps two cases apart that look alike: null means the image has no version section, empty text
  // means it has one with nothing in it.
  lines.push_back(Line("version: ", image["version"].is_null() ? "no version section"
                                    : image["version"].get<std::string>().empty() ? "empty"
                                                                                  : image["version"].get<std::string>()));
  for (int set = 0; set < kGammaSets; ++set) {
    const char* name = kGammaSetNames[set];
    // A set the image does not hold has no key at all in "gamma", so presence is tested before
    // anything is read from it.
    if (!image["gamma"].contains(name)) {
      lines.push_back(Line(kGammaSetTitles[set], ": none"));
      continue;
    }
    std::string line = std::string(kGammaSetTitles[set]) + ":";
    for (const char* colour : kColourNames) {
      const auto& curve = image["gamma"][name][colour];
      // Only the ends of a curve are told, such as "red 0..262143 (exponent 2.2)".
      line += std::string(" ") + colour + " " + std::to_string(curve["first"].get<int>()) + ".." +
              std::to_string(curve["last"].get<int>());
      // The exponent is null when the table does not rise from 0 in the way GammaExponent needs.
      // dump() writes the number in its short form, 2.2, where std::to_string would give 2.200000.
      if (!curve["exponent"].is_null()) line += " (exponent " + curve["exponent"].dump() + ")";
    }
    lines.push_back(Line(line));
  }
  lines.push_back(Line("modes: ", image["modes"].size()));
  for (const auto& mode : image["modes"]) {
    std::string flags;
    // The json object keeps its keys sorted, so the flags that are on come in alphabetical order,
    // device0 before target1, whatever order they were stored in.
    for (const auto& [flag, on] : mode["flags"].items()) {
      if (on.get<bool>()) flags += " " + flag;
    }
    // The flags and the gamma loaded are told side by side because they can differ: a flag only
    // allows a set, and the mode's register writes must select it as well.
    lines.push_back(Line("  ", mode["index"], " '", mode["name"].get<std::string>(), "': flags", flags.empty() ? " none" : flags,
               ", gamma loaded: ", Listed(mode["gammaLoaded"])));
    // Each write is a pair, the register and then its value; both are shown in decimal and in
    // hexadecimal.
    for (const auto& write : mode["writes"]) {
      lines.push_back(Line("      register ", write[0], " (", Hex16(write[0]), ") = ", write[1], " (", Hex16(write[1]), ")"));
    }
  }
  return lines;
}

}  // namespace

void ImageInspectJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("image", options.file, "bin image file")->required();
}

// LoadImage has to come first: DescribeImage takes no file, it reads the sections now held by the
// session's image tool. The result keeps only the path and the JSON, so it does not depend on the
// tool afterwards.
ImageInspectJob::Result ImageInspectJob::Run(Session& session, const Options& options, const Plan&) {
  Quillon& quillon = session.imageTool();
  LoadImage(quillon, options.file);
  return {options.file, DescribeImage(quillon)};
}

// Adds the path to a copy of the description, so the keys of the image stand beside "image" at the
// top level.
nlohmann::json ImageInspectJob::Json(const Result& result) {
  nlohmann::json json = result.description;
  json["image"] = result.image;
  return json;
}

Lines ImageInspectJob::Told(const Result& result) { return DescribeLines(result.description); }

// The description format, as `image build --help` shows it.
constexpr char kDescriptionFormat[] = R"(The description is one JSON object; every key is optional, and what is left out is not in the image:
  "version": the version text, 1 to 238 characters; not a name Windows keeps for a device (CON, NUL, COM1 ...),
             no control character and none of / \ : * ? " < > |, since the EEPROM dump is named after it
  "gamma":   up to three sets, "device0", "device1", "target1"; each is one curve for all three colours,
             or {"red": curve, "green": curve, "blue": curve}. A curve is {"exponent": E} (above 0, at most 10:
             value = 262143 * (i / 4095)^E) or {"table": [4096 values, 0 to 262143]}
  "modes":   up to 10 modes, each {"name": up to 32 characters, "descriptor": [5 bytes],
             "flags": {"option0", "target1", "device0", "device1": true or false},
             "writes": [[register, value], ...] up to 255 writes of 16-bit numbers}
Numbers are decimal, or texts in hexadecimal: "0x0097". Example: tools/wallctl/examples/demo-image.json)";

void ImageBuildJob::Arguments(CLI::App& job, Options& options) {
  job.footer(kDescriptionFormat);
  job.add_option("description", options.description, "JSON description of the image (the format is below)")
      ->required();
  job.add_option("image", options.file, "bin image file to write")->required();
}

// Writes the image, then loads the finished file again and describes that. The version and the
// counts in the result therefore come from the image as written and not from the JSON it was built
// from, and a result exists only once the load has returned, which is what "it parses" in Told
// stands on.
ImageBuildJob::Result ImageBuildJob::Run(Session& session, const Options& options, const Plan&) {
  BuildImageFromJson(options.description, options.file);
  Quillon& quillon = session.imageTool();
  LoadImage(quillon, options.file);
  const nlohmann::json described = DescribeImage(quillon);
  const nlohmann::json& version = described["version"];
  // A null version becomes an empty optional, which keeps "no section" apart from empty text. The
  // size of "gamma" is the number of sets present, 0 to 3, since absent sets have no key.
  return {options.file, options.description,
          version.is_null() ? std::nullopt : std::optional(version.get<std::string>()),
          static_cast<int>(described["gamma"].size()), static_cast<int>(described["modes"].size())};
}

nlohmann::json ImageBuildJob::Json(const Result& result) {
  // The version key is there in either case, with null for an image without a version section.
  return {{"image", result.image},
          {"description", result.description},
          {"version", result.version ? nlohmann::json(*result.version) : nlohmann::json()},
          {"gammaSets", result.gammaSets},
          {"modes", result.modes}};
}

Lines ImageBuildJob::Told(const Result& result) {
  return {Line("image ", result.image, " built from ", result.description, ": ",
               result.version ? VersionLabel(*result.version) : "no version section", ", ", result.gammaSets,
               " gamma sets, ", result.modes, " modes; it parses")};
}

void ImagePlotJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("image", options.file, "bin image file")->required();
  // The default comes from Options, so a plain run uses the path set there; giving --png an empty
  // text together with --svg asks for the SVG alone.
  job.add_option("--png", options.png, "PNG file to write (empty: none)")->default_val(options.png);
  job.add_option("--svg", options.svg, "SVG file to write");
}

// Either file alone is enough; only when both paths are empty is there nothing to draw to, and
// that counts as a usage error.
NoPlan ImagePlotJob::Check(const Options& options) {
  if (options.png.empty() && options.svg.empty()) throw JobError(ExitCode::Usage, "give --png or --svg");
  return {};
}

// Loads the image, gathers one panel for each gamma set and hands all of them to DrawGamma in a
// single call with both paths. The size in the result is the one DrawGamma returns.
ImagePlotJob::Result ImagePlotJob::Run(Session& session, const Options& options, const Plan&) {
  Quillon& quillon = session.imageTool();
  LoadImage(quillon, options.file);
  std::vector<GammaPanel> panels;
  for (int set = 0; set < kGammaSets; ++set) {
    // Every set gets a panel, also one the image lacks, with `present` telling them apart, so a
    // panel's position is its set number. The reference holds only until the next emplace_back may
    // move the panels, hence it is taken anew on each turn.
    GammaPanel& panel = panels.emplace_back();
    panel.title = kGammaSetTitles[set];
    panel.present = GammaSetPresent(quillon, set);
    for (int colour = 0; colour < kGammaColours; ++colour) {
      panel.tables[static_cast<size_t>(colour)] = quillon.GammaTables[set][colour];
    }
  }
  // The version text comes raw from the image, so it goes through Printable before it becomes part
  // of a title.
  const std::string title = "Gamma of " + options.file + " (" + VersionLabel(Printable(VersionText(quillon))) + ")";
  const PictureSize size = DrawGamma(panels, title, options.png, options.svg);
  return {options.file, size.width, size.height, options.png, options.svg};
}

nlohmann::json ImagePlotJob::Json(const Result& result) {
  nlohmann::json json = {{"image", result.image}, {"width", result.width}, {"height", result.height}};
  // Only the files asked for get a key; a reader of the JSON has to expect "png" or "svg" to be
  // missing.
  if (!result.png.empty()) json["png"] = result.png;
  if (!result.svg.empty()) json["svg"] = result.svg;
  return json;
}

Lines ImagePlotJob::Told(const Result& result) {
  const std::string& png = result.png;
  const std::string& svg = result.svg;
  // An empty path adds nothing to the line, so " and " is put in only when both are there. With
  // the SVG alone it reads "written to curves.svg (...)".
  return {Line("gamma curves of ", result.image, " written to ", png, png.empty() || svg.empty() ? "" : " and ", svg,
               " (", result.width, " x ", result.height, " px)")};
}

}  // namespace wallctl
