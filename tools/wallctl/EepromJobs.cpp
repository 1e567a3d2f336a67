// The controller EEPROM: read, write with verification, dump, version check;
// and the demo-mode switch, which replays a mode of an image.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "quillon/DumpFiles.h"
#include "tools/wallctl/FileWrite.h"
#include "tools/wallctl/HardwareWaits.h"
#include "tools/wallctl/ImageSummary.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"
#include "transport/BusMap.h"

namespace wallctl {
namespace {

namespace dump = quillon::dump;

// Quillon's dump of the image it read, named after the version text.
std::string DumpPath(const Quillon& quillon) {
  const std::string text = VersionText(quillon);
  std::string name(sizeof dump::kDumpNameFormat + text.size(), '\0');
  name.resize(static_cast<size_t>(std::snprintf(name.data(), name.size(), dump::kDumpNameFormat, text.c_str())));
  return platform::NativePath(name);
}

// True when the file holds exactly the image the object holds.
bool FileHoldsImage(const std::string& path, const Quillon& quillon) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(sizeof quillon.Image + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.gcount() == static_cast<std::streamsize>(sizeof quillon.Image) &&
         std::equal(quillon.Image, quillon.Image + sizeof quillon.Image, bytes.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// The path EEPROM.ini names, as written there; empty when there is none.
std::string RecordedDump() {
  std::ifstream ini(dump::kDumpRecord);
  std::string path;
  if (ini) std::getline(ini, path);
  return path;
}

// Quillon only replaces a dump that is already there: a first dump needs a
// placeholder file, removed again when Quillon refuses to write it.
void SaveDump(Quillon& quillon, const std::string& path) {
  const std::string folder = platform::NativePath(dump::kDumpFolder);
  if (!platform::CreateFolder(folder)) throw Failure("the folder " + folder + " cannot be made");
  const bool placeholder = !platform::FileExists(path);
  if (placeholder && !std::ofstream(path, std::ios::binary)) throw Failure("the dump " + path + " cannot be made");
  if (!quillon.SaveEEPROMImage()) {
    std::error_code ignored;
    if (placeholder) std::filesystem::remove(path, ignored);
    throw Failure("the dump " + path + " cannot be written");
  }
}

void WriteImageFile(const Quillon& quillon, const std::string& path) {
  if (!WriteFileInOneStep(path, {reinterpret_cast<const char*>(quillon.Image), sizeof quillon.Image})) {
    throw Failure("cannot write " + path);
  }
}

// The image that EEPROM.ini names: Quillon's last dump.
std::string LastDump() {
  const std::string path = RecordedDump();
  if (path.empty()) {
    throw JobError(ExitCode::Usage, "no image given and no " + std::string(dump::kDumpRecord) +
                                        " naming the last dump; use --image");
  }
  return platform::NativePath(path);
}

void ReadEeprom(Session& session, Quillon& quillon, Report& report, const std::string& output) {
  bool parsed = false;
  {
    ProgressScope progress(session.waits(), "EEPROM read", waits::kEepromRead);
    parsed = quillon.ReadEEPROM();
  }
  if (!output.empty()) {
    WriteImageFile(quillon, output);
    report.data["output"] = output;
    report.say("image written to ", output);
  }
  report.data["parsed"] = parsed;
  if (!parsed) throw Failure("the EEPROM holds no valid image: its header or a section does not match its checksum");
  report.data["version"] = Printable(VersionText(quillon));
  report.say("EEPROM image read: version ", Printable(VersionText(quillon)), ", ", ModeCount(quillon), " modes");
}

struct EepromArgs {
  std::string file;
};

void AddEepromJobsTo(CLI::App& app, Jobs& jobs) {
  auto* eeprom = AddGroup(app, "eeprom", "The controller's EEPROM image (131,072 bytes)");

  auto readArgs = std::make_shared<EepromArgs>();
  auto* read = eeprom->add_subcommand("read", "Read and parse the EEPROM image (about 10 s)");
  read->add_option("--output", readArgs->file, "save the image read to this bin file");
  jobs.add(read).run = [readArgs](Session& session, Report& report) {
    Quillon& quillon = session.quillon();
    ReadEeprom(session, quillon, report, readArgs->file);
    // Quillon replaces a dump of the same version when one is there.
    const std::string path = DumpPath(quillon);
    if (dump::IsPlainFileName(VersionText(quillon)) && FileHoldsImage(path, quillon)) {
      report.data["dump"] = path;
      report.say("dump ", path, " replaced");
    }
  };

  auto* dumpCommand = eeprom->add_subcommand(
      "dump", "Read the EEPROM and keep it as EEPROM/<version>.bin, named in EEPROM.ini (about 10 s)");
  jobs.add(dumpCommand).run = [](Session& session, Report& report) {
    Quillon& quillon = session.quillon();
    ReadEeprom(session, quillon, report, {});
    const std::string version = VersionText(quillon);
    if (!dump::IsPlainFileName(version)) {
      throw Failure("the version text '" + Printable(version) + "' cannot name a file in " +
                    platform::NativePath(dump::kDumpFolder));
    }
    // ReadEEPROM has already replaced a dump that was there.
    const std::string path = DumpPath(quillon);
    if (!FileHoldsImage(path, quillon) || RecordedDump() != path) SaveDump(quillon, path);
    report.data["dump"] = path;
    report.data["ini"] = dump::kDumpRecord;
    report.say("dump written to ", path, " and named in ", dump::kDumpRecord);
  };

  auto writeArgs = std::make_shared<EepromArgs>();
  auto* write = eeprom->add_subcommand(
      "write", "Write a bin image into the EEPROM and verify every block (about 10 s)");
  write->add_option("image", writeArgs->file, "bin image file")->required();
  Job& writeJob = jobs.add(write);
  writeJob.prepare = [writeArgs](Job& job) {
    const auto check = std::make_unique<Quillon>();
    LoadImage(*check, writeArgs->file);
    job.confirm = "overwrites the controller EEPROM with " + writeArgs->file + " (version " +
                  Printable(VersionText(*check)) + ")";
  };
  writeJob.run = [writeArgs](Session& session, Report& report) {
    Quillon& quillon = session.quillon();
    LoadImage(quillon, writeArgs->file);
    bool verified = false;
    {
      ProgressScope progress(session.waits(), "EEPROM write", waits::kEepromWrite);
      verified = quillon.WriteEEPROM();
    }
    report.data["image"] = writeArgs->file;
    report.data["verified"] = verified;
    if (!verified) {
      throw Failure("EEPROM write failed: a block read back different; the EEPROM holds the new image only up to "
                    "that block. Write it again");
    }
    report.say("EEPROM written with ", writeArgs->file, " (version ", Printable(VersionText(quillon)),
               "), every block verified");
  };

  auto* version = eeprom->add_subcommand("version", "Check the version record the EEPROM holds");
  jobs.add(version).run = [](Session& session, Report& report) {
    const auto text = ReadVersionRecord(session.quillon());
    report.data["valid"] = text.has_value();
    if (!text) throw Failure("the EEPROM's version record is not valid (empty, erased or badly summed)");
    report.data["version"] = Printable(*text);
    report.say("EEPROM version record: ", Printable(*text));
  };
}

struct DemoArgs {
  int mode = 0;
  std::string image;
  long long expectedWaits = 0;
};

void AddDemoJob(CLI::App& app, Jobs& jobs) {
  auto args = std::make_shared<DemoArgs>();
  auto* demo = app.add_subcommand(
      "demo", "Switch the wall to a demo mode of a bin image: its register writes and gamma (about 2 min)");
  AddNumber(demo, "mode", args->mode, 0, kMaxModes - 1, "mode index");
  demo->add_option("--image", args->image, "bin image (default: the last dump, named in EEPROM.ini)");
  Job& job = jobs.add(demo);
  job.prepare = [args](Job&) {
    if (args->image.empty()) args->image = LastDump();
    const auto check = std::make_unique<Quillon>();
    LoadImage(*check, args->image);
    if (args->mode >= ModeCount(*check)) {
      throw JobError(ExitCode::Usage, args->image + " has " + std::to_string(ModeCount(*check)) +
                                          " modes; there is no mode " + std::to_string(args->mode));
    }
    const auto loads = static_cast<long long>(GammaLoads(*check, args->mode).size());
    args->expectedWaits = waits::kDemoMode + waits::kGammaSet * loads;
  };
  job.run = [args](Session& session, Report& report) {
    Quillon& quillon = session.quillon();
    bool switched = false;
    {
      ProgressScope progress(session.waits(), "demo mode", args->expectedWaits);
      switched = quillon.DemoMode(args->mode, false, args->image.c_str());
    }
    report.data["mode"] = args->mode;
    report.data["image"] = args->image;
    if (!switched) {
      throw JobError(ExitCode::NoConnection, "the screen does not answer (EnableStatus reads 0): mode not switched");
    }
    const auto loads = GammaLoads(quillon, args->mode);
    report.data["name"] = Printable(ModeName(quillon, args->mode));
    report.data["gammaLoaded"] = loads;
    report.say("wall switched to mode ", args->mode, " '", Printable(ModeName(quillon, args->mode)), "': ",
               quillon.Modes[args->mode].PairCount, " register writes, gamma loaded: ",
               loads.empty() ? std::string("none") : nlohmann::json(loads).dump());
  };
}

}  // namespace

void AddEepromJobs(CLI::App& app, Jobs& jobs) {
  AddEepromJobsTo(app, jobs);
  AddDemoJob(app, jobs);
}

}  // namespace wallctl
