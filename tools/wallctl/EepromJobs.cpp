// The controller EEPROM: read, write with verification, dump, version check;
// and the demo-mode switch, which replays a mode of an image.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "formats/DumpFiles.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "quillon/ImageView.h"
#include "quillon/ProcedureWaits.h"
#include "quillon/VersionRecord.h"
#include "tools/wallctl/ImageSummary.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {

namespace view = quillon::view;

namespace {

namespace dump = formats::dump;

// Quillon's dump of the image it read, named after the version text.
std::string DumpPath(const Quillon& quillon) { return dump::DumpPath(VersionText(quillon)); }

// True when the file holds exactly the image the object holds.
bool FileHoldsImage(const std::string& path, const Quillon& quillon) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(sizeof quillon.Image + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.gcount() == static_cast<std::streamsize>(sizeof quillon.Image) &&
         std::equal(quillon.Image, quillon.Image + sizeof quillon.Image, bytes.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

void WriteImageFile(const Quillon& quillon, const std::string& path) {
  std::string reason;
  if (!platform::ReplaceWholeFile(path, {reinterpret_cast<const char*>(quillon.Image), sizeof quillon.Image}, &reason)) {
    throw Failure("cannot write " + path + ": " + reason);
  }
}

// Quillon only replaces a dump that is already there: a first dump needs a
// placeholder, removed again when Quillon refuses to write it. The
// placeholder is the image itself, so that a run ended between the two
// leaves a whole dump, never an empty one.
void SaveDump(Quillon& quillon, const std::string& path) {
  const std::string folder = dump::FolderPath();
  if (!platform::CreateFolder(folder)) {
    throw Failure("the folder " + folder + " cannot be made: " + platform::LastErrorText());
  }
  const bool placeholder = !platform::FileExists(path);
  if (placeholder) WriteImageFile(quillon, path);
  if (!quillon.SaveEEPROMImage()) {
    std::error_code ignored;
    if (placeholder) std::filesystem::remove(path, ignored);
    throw Failure("the dump " + path + " cannot be written");
  }
}

// The image that EEPROM.ini names: Quillon's last dump.
std::string LastDump() {
  const std::string path = dump::ReadRecord();
  if (path.empty()) {
    throw JobError(ExitCode::Usage, "no image given and no " + std::string(dump::kDumpRecord) +
                                        " naming the last dump; use --image");
  }
  return platform::NativePath(path);
}

void ReadEeprom(Quillon& quillon, Result& result, const std::string& output) {
  const bool parsed = quillon.ReadEEPROM();
  if (!output.empty()) {
    WriteImageFile(quillon, output);
    result["output"] = output;
  }
  result["parsed"] = parsed;
  if (!parsed) throw Failure("the EEPROM holds no valid image: " + view::FirstFailedCheck(quillon.Image));
  result["version"] = Printable(VersionText(quillon));
  result["modes"] = ModeCount(quillon);
}

// WriteEEPROM stops after the read-back of the first block that differs, and
// waits after each block's write and after its read-back: its waits name the
// block.
int FailedBlock(long long writeWaitsMs) { return static_cast<int>(writeWaitsMs / quillon::EepromBlockWriteWaits()) - 1; }

// Quillon keeps no read-back: the block is read once more and compared with
// the image.
Result ReadFailedBlock(Quillon& quillon, int block) {
  const int size = view::kWriteBlockBytes;
  const int first = block * size;
  std::vector<int> bytes(static_cast<std::size_t>(size));
  quillon::ReadWriteBlock(quillon, block, bytes.data());
  Result failed = {{"block", block}, {"first", first}, {"last", first + size - 1}, {"differ", 0}};
  for (int i = 0; i < size; ++i) {
    if (bytes[static_cast<std::size_t>(i)] == quillon.Image[first + i]) continue;
    if (failed["differ"] == 0) failed["byte"] = {{"address", first + i}, {"read", bytes[static_cast<std::size_t>(i)]}, {"image", quillon.Image[first + i]}};
    failed["differ"] = failed["differ"].get<int>() + 1;
  }
  return failed;
}

std::string FailedBlockText(const Result& failed) {
  std::string text = Line("a block read back different: block ", failed["block"], " (bytes ", failed["first"], " to ",
                          failed["last"], "); ");
  if (failed["differ"] == 0) return text + "read again it holds the image, so the first read-back was disturbed";
  const Result& byte = failed["byte"];
  return text + Line("read again, byte ", byte["address"], " holds ", Hex8(byte["read"]), " where the image has ",
                     Hex8(byte["image"]), " (", failed["differ"], " of the block's bytes differ)");
}

std::string ReadLine(const Result& result) {
  return Line("EEPROM image read: ", VersionLabel(result["version"].get<std::string>()), ", ", result["modes"], " modes");
}

}  // namespace

void EepromReadArguments(CLI::App& job, JobArgs& args) {
  job.add_option("--output", args.output, "save the image read to this bin file");
}

void RunEepromRead(Session& session, const JobArgs& args, Result& result) {
  Quillon& quillon = session.quillon();
  ReadEeprom(quillon, result, args.output);
  // Quillon replaces a dump of the same version when one is there.
  const std::string path = DumpPath(quillon);
  if (dump::IsPlainFileName(VersionText(quillon)) && FileHoldsImage(path, quillon)) result["dump"] = path;
}

Lines TellEepromRead(const Result& result) {
  Lines lines;
  if (result.contains("output")) lines.push_back("image written to " + result["output"].get<std::string>());
  lines.push_back(ReadLine(result));
  if (result.contains("dump")) lines.push_back("dump " + result["dump"].get<std::string>() + " replaced");
  return lines;
}

void RunEepromDump(Session& session, const JobArgs&, Result& result) {
  Quillon& quillon = session.quillon();
  ReadEeprom(quillon, result, {});
  const std::string version = VersionText(quillon);
  if (!dump::IsPlainFileName(version)) {
    throw Failure("the version text '" + Printable(version) + "' cannot name a file in " + dump::FolderPath() + ": " +
                  std::string(dump::NameProblemText(dump::CheckName(version))));
  }
  // ReadEEPROM has already replaced a dump that was there.
  const std::string path = DumpPath(quillon);
  if (!FileHoldsImage(path, quillon) || dump::ReadRecord() != path) SaveDump(quillon, path);
  result["dump"] = path;
  result["ini"] = dump::kDumpRecord;
}

Lines TellEepromDump(const Result& result) {
  return {ReadLine(result), "dump written to " + result["dump"].get<std::string>() + " and named in " +
                                result["ini"].get<std::string>()};
}

void EepromWriteArguments(CLI::App& job, JobArgs& args) {
  job.add_option("image", args.file, "bin image file")->required();
}

void CheckEepromWrite(JobArgs& args) {
  const auto check = std::make_unique<Quillon>();
  LoadImage(*check, args.file);
  args.version = Printable(VersionText(*check));
}

std::string EepromWriteLoss(const JobArgs& args) {
  return "overwrites the controller EEPROM with " + args.file + " (" + VersionLabel(args.version) + ")";
}

void RunEepromWrite(Session& session, const JobArgs& args, Result& result) {
  Quillon& quillon = session.quillon();
  LoadImage(quillon, args.file);
  const long long waitsBefore = session.waits().total();
  const bool verified = quillon.WriteEEPROM();
  result["image"] = args.file;
  result["version"] = Printable(VersionText(quillon));
  result["verified"] = verified;
  if (!verified) {
    result["failedBlock"] = ReadFailedBlock(quillon, FailedBlock(session.waits().total() - waitsBefore));
    throw Failure("EEPROM write failed: " + FailedBlockText(result["failedBlock"]) +
                  "; the EEPROM holds the new image only up to that block. Write it again");
  }
}

Lines TellEepromWrite(const Result& result) {
  return {Line("EEPROM written with ", result["image"].get<std::string>(), " (",
               VersionLabel(result["version"].get<std::string>()), "), every block verified")};
}

void RunEepromVersion(Session& session, const JobArgs&, Result& result) {
  const auto text = quillon::ReadVersionRecord(session.quillon());
  result["valid"] = text.has_value();
  if (!text) throw Failure("the EEPROM's version record is not valid (empty, erased or badly summed)");
  result["version"] = Printable(*text);
}

Lines TellEepromVersion(const Result& result) {
  return {"EEPROM version record: " + result["version"].get<std::string>()};
}

void DemoArguments(CLI::App& job, JobArgs& args) {
  AddNumber(&job, "mode", args.mode, 0, kMaxModes - 1, "mode index");
  job.add_option("--image", args.file, "bin image (default: the last dump, named in EEPROM.ini)");
}

void CheckDemo(JobArgs& args) {
  if (args.file.empty()) args.file = LastDump();
  const auto check = std::make_unique<Quillon>();
  LoadImage(*check, args.file);
  if (args.mode >= ModeCount(*check)) {
    throw JobError(ExitCode::Usage, args.file + " has " + std::to_string(ModeCount(*check)) +
                                        " modes; there is no mode " + std::to_string(args.mode));
  }
  args.gammaLoads = static_cast<int>(GammaLoads(*check, args.mode).size());
}

void RunDemo(Session& session, const JobArgs& args, Result& result) {
  Quillon& quillon = session.quillon();
  const bool switched = quillon.DemoMode(args.mode, false, args.file.c_str());
  result["mode"] = args.mode;
  result["image"] = args.file;
  if (!switched) {
    throw JobError(ExitCode::NoConnection, "the screen does not answer (EnableStatus reads 0): mode not switched");
  }
  result["name"] = Printable(ModeName(quillon, args.mode));
  result["writes"] = quillon.Modes[args.mode].PairCount;
  result["gammaLoaded"] = GammaLoads(quillon, args.mode);
}

Lines TellDemo(const Result& result) {
  const auto& loads = result["gammaLoaded"];
  return {Line("wall switched to mode ", result["mode"], " '", result["name"].get<std::string>(), "': ",
               result["writes"], " register writes, gamma loaded: ", Listed(loads))};
}

}  // namespace wallctl
