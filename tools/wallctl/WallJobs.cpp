// connect, status, the display switches and raw register access.
#include "controller/Registers.h"
#include "lumitrim/CabinetRegisters.h"
#include "quillon/ImageView.h"
#include "quillon/VersionRecord.h"
#include "tools/wallctl/I2cDevBridge.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {

namespace view = quillon::view;

namespace {

void PutBridge(const LumitrimPort& port, Result& result) {
  result["bridge"] = true;
  result["deviceIndex"] = port.deviceIndex;
}

std::string BridgeLine(const Result& result) { return Line("bridge: found, device ", result["deviceIndex"]); }

std::string ScreenLine(const Result& result) {
  return Line("screen: ", result["screenAnswers"].get<bool>() ? "answers (EnableStatus set)"
                                                                : "does not answer (EnableStatus reads 0)");
}

// Addresses the cabinet of the job (or all), as a register write would.
LumitrimPort& AddressedPort(Session& session, int cabinetId) {
  LumitrimPort& port = session.lumitrim();
  port.cabinetId = cabinetId;
  port.CabinetSlaveAddressSet();
  return port;
}

void RunSwitch(Session& session, const JobArgs& args, Result& result, const char* feature,
               void (LumitrimPort::*apply)(bool)) {
  (session.lumitrim().*apply)(args.on);
  result["feature"] = feature;
  result["on"] = args.on;
}

}  // namespace

void RunConnect(Session& session, const JobArgs&, Result& result) {
  PutBridge(session.lumitrim(), result);
  i2cdev::PutAdapter(result);
  result["screenAnswers"] = session.quillon().CheckEn();
  if (!result["screenAnswers"].get<bool>()) {
    throw JobError(ExitCode::NoConnection, "the screen does not answer: EnableStatus (register " +
                                               std::to_string(controller::reg::EnableStatus) + ") reads 0");
  }
}

Lines TellConnect(const Result& result) {
  Lines lines{BridgeLine(result)};
  for (std::string& line : i2cdev::AdapterLines(result)) lines.push_back(std::move(line));
  lines.push_back(ScreenLine(result));
  return lines;
}

void RunStatus(Session& session, const JobArgs&, Result& result) {
  LumitrimPort& port = session.lumitrim();
  PutBridge(port, result);
  Quillon& quillon = session.quillon();
  result["screenAnswers"] = quillon.CheckEn();
  result["cabinetsAnswering"] = AnsweringCabinets(port, kMaxCabinetId + 1);
  const auto version = quillon::ReadVersionRecord(quillon);
  result["eepromVersion"] = version ? nlohmann::json(Printable(*version)) : nlohmann::json();
}

Lines TellStatus(const Result& result) {
  const auto answering = result["cabinetsAnswering"].get<std::vector<int>>();
  const auto& version = result["eepromVersion"];
  return {BridgeLine(result), ScreenLine(result),
          Line("cabinets answering: ", answering.size(), " (", Ranges(answering), ")"),
          Line("EEPROM version record: ",
               version.is_null() ? "not valid (erased or damaged)" : version.get<std::string>())};
}

void SwitchArguments(CLI::App& job, JobArgs& args) { AddSwitch(&job, args.on); }

void RunDisplayCorrection(Session& session, const JobArgs& args, Result& result) {
  RunSwitch(session, args, result, "correction", &LumitrimPort::DisplayColorCorrection);
}

void RunDisplayPixel(Session& session, const JobArgs& args, Result& result) {
  RunSwitch(session, args, result, "pixel", &LumitrimPort::DisplayRGBPixelCorrection);
}

void RunDisplayId(Session& session, const JobArgs& args, Result& result) {
  RunSwitch(session, args, result, "id", &LumitrimPort::DisplayCabinetID);
}

Lines TellDisplaySwitch(const Result& result) {
  return {Line("display ", result["feature"].get<std::string>(), ": ", result["on"].get<bool>() ? "on" : "off",
               " on all cabinets")};
}

void ApplyArguments(CLI::App& job, JobArgs& args) {
  args.cabinet = kAllCabinets;
  job.add_option("--cabinet", args.cabinet, "cabinet ID, or all (the default)")->transform(CabinetId(true));
}

void RunDisplayApply(Session& session, const JobArgs& args, Result& result) {
  lumitrim::ApplyStoredPages(AddressedPort(session, args.cabinet));
  result["cabinet"] = args.cabinet;
}

Lines TellDisplayApply(const Result& result) {
  return {Line("ApplyChanges pulsed on ", CabinetName(result["cabinet"]))};
}

void RegisterWriteArguments(CLI::App& job, JobArgs& args) {
  AddCabinet(&job, args.cabinet, true, "cabinet ID, or all");
  AddNumber(&job, "register", args.reg, 0, controller::kMaxRegister, "register number", true);
  AddNumber(&job, "value", args.value, 0, controller::kValueMask, "16-bit value", true);
  job.add_flag("--apply", args.apply, "pulse ApplyChanges afterwards, so that the cabinet takes the value up");
}

void RunRegisterWrite(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = AddressedPort(session, args.cabinet);
  port.SendCabinetData(args.reg, args.value);
  if (args.apply) lumitrim::ApplyStoredPages(port);
  result["cabinet"] = args.cabinet;
  result["register"] = args.reg;
  result["value"] = args.value;
  result["applied"] = args.apply;
}

Lines TellRegisterWrite(const Result& result) {
  const int reg = result["register"];
  const int value = result["value"];
  return {Line("wrote ", CabinetName(result["cabinet"]), " register ", reg, " (", Hex16(reg), ") = ", value, " (",
               Hex16(value), ")", result["applied"].get<bool>() ? ", ApplyChanges pulsed" : "")};
}

void RegisterReadArguments(CLI::App& job, JobArgs& args) {
  AddCabinet(&job, args.cabinet, false, "cabinet ID");
  AddNumber(&job, "register", args.reg, 0, controller::kMaxRegister, "register number", true);
}

// A silent cabinet would read 0 like a register that holds 0.
void RunRegisterRead(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, args.cabinet);
  result["cabinet"] = args.cabinet;
  result["register"] = args.reg;
  result["value"] = lumitrim::ReadCabinetRegister(port, args.cabinet, args.reg);
}

Lines TellRegisterRead(const Result& result) {
  const int reg = result["register"];
  const int value = result["value"];
  return {Line("cabinet ", result["cabinet"], " register ", reg, " (", Hex16(reg), ") = ", value, " (", Hex16(value),
               ")")};
}

}  // namespace wallctl
