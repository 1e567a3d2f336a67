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
  // Asks for one byte more than an image has, so that a longer file shows itself: it gives a count
  // of the image size plus 1, a shorter one gives less, and a file that does not open gives 0.
  // Only the exact size goes on to the comparison.
  std::ifstream file(path, std::ios::binary);
  std::string bytes(sizeof quillon.Image + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.gcount() == static_cast<std::streamsize>(sizeof quillon.Image) &&
         std::equal(quillon.Image, quillon.Image + sizeof quillon.Image, bytes.begin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// Writes the raw image bytes, whether or not they parse; the platform's reason goes into the
// message.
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
  // Has to be asked before the placeholder is written, because afterwards the file is there in
  // either case. Only a placeholder made here may be removed below; an earlier dump stays.
  const bool placeholder = !platform::FileExists(path);
  if (placeholder) WriteImageFile(quillon, path);
  if (!quillon.SaveEEPROMImage()) {
    // With an error code, remove does not throw on a file it cannot delete, so the Failure below
    // is the error that gets told.
    std::error_code ignored;
    if (placeholder) std::filesystem::remove(path, ignored);
    throw Failure("the dump " + path + " cannot be written");
  }
}

// The image that EEPROM.ini names: Quillon's last dump.
std::string LastDump() {
  // A missing record is a usage error, since naming an image with --image gets round it.
  const std::string path = dump::ReadRecord();
  if (path.empty()) {
    throw JobError(ExitCode::Usage, "no image given and no " + std::string(dump::kDumpRecord) +
                                        " naming the last dump; use --image");
  }
  return platform::NativePath(path);
}

EepromImageRead ReadEeprom(Quillon& quillon, const std::string& output) {
  EepromImageRead read;
  read.parsed = quillon.ReadEEPROM();
  if (!output.empty()) {
    WriteImageFile(quillon, output);
    read.output = output;
  }
  if (!read.parsed) {
    read.problem = view::FirstFailedCheck(quillon.Image);
    return read;
  }
  read.version = Printable(VersionText(quillon));
  read.modes = ModeCount(quillon);
  return read;
}

void RequireParsed(const EepromImageRead& read) {
  if (!read.parsed) throw Failure("the EEPROM holds no valid image: " + read.problem);
}

nlohmann::json ReadJson(const EepromImageRead& read) {
  nlohmann::json json = {{"parsed", read.parsed}};
  if (read.output) json["output"] = *read.output;
  if (read.parsed) {
    json["version"] = read.version;
    json["modes"] = read.modes;
  }
  return json;
}

// WriteEEPROM stops after the read-back of the first block that differs, and
// waits after each block's write and after its read-back: its waits name the
// block.
int FailedBlockOf(long long writeWaitsMs) {
  return static_cast<int>(writeWaitsMs / quillon::EepromBlockWriteWaits()) - 1;
}

// Quillon keeps no read-back: the block is read once more and compared with
// the image.
EepromWriteJob::FailedBlock ReadFailedBlock(Quillon& quillon, int block) {
  const int size = view::kWriteBlockBytes;
  const int first = block * size;
  std::vector<int> bytes(static_cast<std::size_t>(size));
  quillon::ReadWriteBlock(quillon, block, bytes.data());
  EepromWriteJob::FailedBlock failed;
  failed.block = block;
  failed.first = first;
  failed.last = first + size - 1;
  for (int i = 0; i < size; ++i) {
    const int read = bytes[static_cast<std::size_t>(i)];
    if (read == quillon.Image[first + i]) continue;
    if (failed.differ == 0) {
      failed.address = first + i;
      failed.read = read;
      failed.image = quillon.Image[first + i];
    }
    ++failed.differ;
  }
  return failed;
}

std::string FailedBlockText(const EepromWriteJob::FailedBlock& failed) {
  std::string text = Line("a block read back different: block ", failed.block, " (bytes ", failed.first, " to ",
                          failed.last, "); ");
  if (failed.differ == 0) return text + "read again it holds the image, so the first read-back was disturbed";
  return text + Line("read again, byte ", failed.address, " holds ", Hex8(failed.read), " where the image has ",
                     Hex8(failed.image), " (", failed.differ, " of the block's bytes differ)");
}

nlohmann::json FailedBlockJson(const EepromWriteJob::FailedBlock& failed) {
  nlohmann::json json = {
      {"block", failed.block}, {"first", failed.first}, {"last", failed.last}, {"differ", failed.differ}};
  if (failed.differ > 0) json["byte"] = {{"address", failed.address}, {"read", failed.read}, {"image", failed.image}};
  return json;
}

std::string ReadLine(const EepromImageRead& read) {
  return Line("EEPROM image read: ", VersionLabel(read.version), ", ", read.modes, " modes");
}

}  // namespace

void EepromReadJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("--output", options.output, "save the image read to this bin file");
}

HardwareFigures EepromReadJob::Budget(const Options&, const Plan&) { return quillon::EepromReadFigures(); }

EepromReadJob::Result EepromReadJob::Run(Session& session, const Options& options, const Plan&) {
  Quillon& quillon = session.quillon();
  Result read = ReadEeprom(quillon, options.output);
  if (!read.parsed) return read;
  // Quillon replaces a dump of the same version when one is there.
  const std::string path = DumpPath(quillon);
  if (dump::IsPlainFileName(VersionText(quillon)) && FileHoldsImage(path, quillon)) read.dump = path;
  return read;
}

void EepromReadJob::Judge(const Result& result) { RequireParsed(result); }

nlohmann::json EepromReadJob::Json(const Result& result) {
  nlohmann::json json = ReadJson(result);
  if (result.dump) json["dump"] = *result.dump;
  return json;
}

Lines EepromReadJob::Told(const Result& result) {
  Lines lines;
  if (result.output) lines.push_back("image written to " + *result.output);
  lines.push_back(ReadLine(result));
  if (result.dump) lines.push_back("dump " + *result.dump + " replaced");
  return lines;
}

HardwareFigures EepromDumpJob::Budget(const Options&, const Plan&) { return quillon::EepromReadFigures(); }

EepromDumpJob::Result EepromDumpJob::Run(Session& session, const Options&, const Plan&) {
  return ReadEeprom(session.quillon(), {});
}

void EepromDumpJob::Judge(const Result& result) { RequireParsed(result); }

void EepromDumpJob::Deliver(Session& session, const Options&, Result& result) {
  Quillon& quillon = session.quillon();
  const std::string version = VersionText(quillon);
  if (!dump::IsPlainFileName(version)) {
    throw Failure("the version text '" + Printable(version) + "' cannot name a file in " + dump::FolderPath() + ": " +
                  std::string(dump::NameProblemText(dump::CheckName(version))));
  }
  // ReadEEPROM has already replaced a dump that was there.
  const std::string path = DumpPath(quillon);
  if (!FileHoldsImage(path, quillon) || dump::ReadRecord() != path) SaveDump(quillon, path);
  result.dump = path;
}

nlohmann::json EepromDumpJob::Json(const Result& result) {
  nlohmann::json json = ReadJson(result);
  if (result.dump) {
    json["dump"] = *result.dump;
    json["ini"] = dump::kDumpRecord;
  }
  return json;
}

Lines EepromDumpJob::Told(const Result& result) {
  return {ReadLine(result), "dump written to " + result.dump.value_or("") + " and named in " + dump::kDumpRecord};
}

void EepromWriteJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("image", options.file, "bin image file")->required();
}

EepromWriteJob::Plan EepromWriteJob::Check(const Options& options) {
  const auto check = std::make_unique<Quillon>();
  LoadImage(*check, options.file);
  return {Printable(VersionText(*check))};
}

HardwareFigures EepromWriteJob::Budget(const Options&, const Plan&) { return quillon::EepromWriteFigures(); }

std::string EepromWriteJob::Loss(const Options& options, const Plan& plan) {
  return "overwrites the controller EEPROM with " + options.file + " (" + VersionLabel(plan.version) + ")";
}

EepromWriteJob::Result EepromWriteJob::Run(Session& session, const Options& options, const Plan&) {
  Quillon& quillon = session.quillon();
  LoadImage(quillon, options.file);
  const long long waitsBefore = session.waits().total();
  Result result{options.file, "", quillon.WriteEEPROM(), std::nullopt};
  result.version = Printable(VersionText(quillon));
  if (!result.verified) {
    result.failedBlock = ReadFailedBlock(quillon, FailedBlockOf(session.waits().total() - waitsBefore));
  }
  return result;
}

void EepromWriteJob::Judge(const Result& result) {
  if (result.failedBlock) {
    throw Failure("EEPROM write failed: " + FailedBlockText(*result.failedBlock) +
                  "; the EEPROM holds the new image only up to that block. Write it again");
  }
}

nlohmann::json EepromWriteJob::Json(const Result& result) {
  nlohmann::json json = {{"image", result.image}, {"version", result.version}, {"verified", result.verified}};
  if (result.failedBlock) json["failedBlock"] = FailedBlockJson(*result.failedBlock);
  return json;
}

Lines EepromWriteJob::Told(const Result& result) {
  return {Line("EEPROM written with ", result.image, " (", VersionLabel(result.version), "), every block verified")};
}

HardwareFigures EepromVersionJob::Budget(const Options&, const Plan&) { return quillon::VersionRecordFigures(); }

EepromVersionJob::Result EepromVersionJob::Run(Session& session, const Options&, const Plan&) {
  const auto text = quillon::ReadVersionRecord(session.quillon());
  return {text ? std::optional(Printable(*text)) : std::nullopt};
}

void EepromVersionJob::Judge(const Result& result) {
  if (!result.version) throw Failure("the EEPROM's version record is not valid (empty, erased or badly summed)");
}

nlohmann::json EepromVersionJob::Json(const Result& result) {
  nlohmann::json json = {{"valid", result.version.has_value()}};
  if (result.version) json["version"] = *result.version;
  return json;
}

Lines EepromVersionJob::Told(const Result& result) {
  return {"EEPROM version record: " + result.version.value_or("")};
}

void DemoJob::Arguments(CLI::App& job, Options& options) {
  AddNumber(&job, "mode", options.mode, 0, kMaxModes - 1, "mode index");
  job.add_option("--image", options.file, "bin image (default: the last dump, named in EEPROM.ini)");
}

DemoJob::Plan DemoJob::Check(const Options& options) {
  Plan plan{options.file.empty() ? LastDump() : options.file, 0, 0};
  const auto check = std::make_unique<Quillon>();
  LoadImage(*check, plan.file);
  if (options.mode >= ModeCount(*check)) {
    throw JobError(ExitCode::Usage, plan.file + " has " + std::to_string(ModeCount(*check)) +
                                        " modes; there is no mode " + std::to_string(options.mode));
  }
  plan.gammaLoads = static_cast<int>(GammaLoads(*check, options.mode).size());
  plan.modeWrites = check->Modes[options.mode].PairCount;
  return plan;
}

HardwareFigures DemoJob::Budget(const Options&, const Plan& plan) {
  return quillon::DemoModeFigures(plan.gammaLoads, plan.modeWrites);
}

DemoJob::Result DemoJob::Run(Session& session, const Options& options, const Plan& plan) {
  Quillon& quillon = session.quillon();
  Result result;
  result.mode = options.mode;
  result.image = plan.file;
  result.switched = quillon.DemoMode(options.mode, false, plan.file.c_str());
  if (!result.switched) return result;
  result.name = Printable(ModeName(quillon, options.mode));
  result.writes = quillon.Modes[options.mode].PairCount;
  result.gammaLoaded = GammaLoads(quillon, options.mode);
  return result;
}

void DemoJob::Judge(const Result& result) {
  if (!result.switched) {
    throw JobError(ExitCode::NoConnection, "the screen does not answer (EnableStatus reads 0): mode not switched");
  }
}

nlohmann::json DemoJob::Json(const Result& result) {
  nlohmann::json json = {{"mode", result.mode}, {"image", result.image}};
  if (result.switched) {
    json["name"] = result.name;
    json["writes"] = result.writes;
    json["gammaLoaded"] = result.gammaLoaded;
  }
  return json;
}

Lines DemoJob::Told(const Result& result) {
  return {Line("wall switched to mode ", result.mode, " '", result.name, "': ", result.writes,
               " register writes, gamma loaded: ", Listed(result.gammaLoaded))};
}

}  // namespace wallctl
