// Bin images: inspect, build from JSON, plot the gamma curves.
#include "tools/wallctl/ImageJson.h"
#include "tools/wallctl/ImageSummary.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Pictures.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"

namespace wallctl {
namespace {

struct ImageArgs {
  std::string image;
  std::string description;
  std::string png = "gamma.png";
  std::string svg;
};

void SayImage(const nlohmann::json& image, Report& report) {
  const auto& header = image["header"];
  report.say("header: flags ", Hex16(header["flags"]), ", version at ", header["versionOffset"],
             ", modes at ", header["modeHeaderOffset"]);
  report.say("version: ", image["version"].is_null() ? "none" : image["version"].get<std::string>());
  for (int set = 0; set < kGammaSets; ++set) {
    const char* name = kGammaSetNames[set];
    if (!image["gamma"].contains(name)) {
      report.say(kGammaSetTitles[set], ": none");
      continue;
    }
    std::string line = std::string(kGammaSetTitles[set]) + ":";
    for (const char* colour : kColourNames) {
      const auto& curve = image["gamma"][name][colour];
      line += std::string(" ") + colour + " " + std::to_string(curve["first"].get<int>()) + ".." +
              std::to_string(curve["last"].get<int>());
      if (!curve["exponent"].is_null()) line += " (exponent " + curve["exponent"].dump() + ")";
    }
    report.say(line);
  }
  report.say("modes: ", image["modes"].size());
  for (const auto& mode : image["modes"]) {
    std::string flags;
    for (const auto& [flag, on] : mode["flags"].items()) {
      if (on.get<bool>()) flags += " " + flag;
    }
    report.say("  ", mode["index"], " '", mode["name"].get<std::string>(), "': flags", flags.empty() ? " none" : flags,
               ", gamma loaded: ", mode["gammaLoaded"].empty() ? "none" : mode["gammaLoaded"].dump());
    for (const auto& write : mode["writes"]) {
      report.say("      register ", write[0], " (", Hex16(write[0]), ") = ", write[1], " (", Hex16(write[1]), ")");
    }
  }
}

}  // namespace

void AddImageJobs(CLI::App& app, Jobs& jobs) {
  auto* image = AddGroup(app, "image", "EEPROM images in bin files");

  auto inspectArgs = std::make_shared<ImageArgs>();
  auto* inspect = image->add_subcommand(
      "inspect", "Show an image's header, version text, gamma sets and modes with their register writes");
  inspect->add_option("image", inspectArgs->image, "bin image file")->required();
  Job& inspectJob = jobs.add(inspect);
  inspectJob.usesWall = false;
  inspectJob.run = [inspectArgs](Session& session, Report& report) {
    Quillon& quillon = session.imageTool();
    LoadImage(quillon, inspectArgs->image);
    report.data = DescribeImage(quillon);
    report.data["image"] = inspectArgs->image;
    SayImage(report.data, report);
  };

  auto buildArgs = std::make_shared<ImageArgs>();
  auto* build = image->add_subcommand("build", "Author a bin image from a JSON description");
  build->add_option("description", buildArgs->description, "JSON description (see examples/demo-image.json)")
      ->required();
  build->add_option("image", buildArgs->image, "bin image file to write")->required();
  Job& buildJob = jobs.add(build);
  buildJob.usesWall = false;
  buildJob.run = [buildArgs](Session& session, Report& report) {
    BuildImageFromJson(buildArgs->description, buildArgs->image);
    Quillon& quillon = session.imageTool();
    LoadImage(quillon, buildArgs->image);
    const nlohmann::json described = DescribeImage(quillon);
    report.data = {{"image", buildArgs->image},
                   {"version", described["version"]},
                   {"gammaSets", described["gamma"].size()},
                   {"modes", described["modes"].size()}};
    report.say("image ", buildArgs->image, " built from ", buildArgs->description, ": version ",
               described["version"].is_null() ? "none" : described["version"].get<std::string>(), ", ",
               described["gamma"].size(), " gamma sets, ", described["modes"].size(), " modes; it parses");
  };

  auto plotArgs = std::make_shared<ImageArgs>();
  auto* plot = image->add_subcommand("plot", "Draw an image's gamma curves as PNG and SVG");
  plot->add_option("image", plotArgs->image, "bin image file")->required();
  plot->add_option("--png", plotArgs->png, "PNG file to write (empty: none)")->default_val(plotArgs->png);
  plot->add_option("--svg", plotArgs->svg, "SVG file to write");
  Job& plotJob = jobs.add(plot);
  plotJob.usesWall = false;
  plotJob.prepare = [plotArgs](Job&) {
    if (plotArgs->png.empty() && plotArgs->svg.empty()) throw JobError(ExitCode::Usage, "give --png or --svg");
  };
  plotJob.run = [plotArgs](Session& session, Report& report) {
    Quillon& quillon = session.imageTool();
    LoadImage(quillon, plotArgs->image);
    std::vector<GammaPanel> panels;
    for (int set = 0; set < kGammaSets; ++set) {
      GammaPanel& panel = panels.emplace_back();
      panel.title = kGammaSetTitles[set];
      panel.present = GammaSetPresent(quillon, set);
      for (int colour = 0; colour < kGammaColours; ++colour) {
        panel.tables[static_cast<size_t>(colour)] = quillon.GammaTables[set][colour];
      }
    }
    const std::string title = "Gamma of " + plotArgs->image + " (version " + Printable(VersionText(quillon)) + ")";
    const PictureSize size = DrawGamma(panels, title, plotArgs->png, plotArgs->svg);
    report.data = {{"image", plotArgs->image}, {"width", size.width}, {"height", size.height}};
    if (!plotArgs->png.empty()) report.data["png"] = plotArgs->png;
    if (!plotArgs->svg.empty()) report.data["svg"] = plotArgs->svg;
    report.say("gamma curves of ", plotArgs->image, " written to ",
               plotArgs->png.empty() ? "" : plotArgs->png, plotArgs->png.empty() || plotArgs->svg.empty() ? "" : " and ",
               plotArgs->svg, " (", size.width, " x ", size.height, " px)");
  };
}

}  // namespace wallctl
