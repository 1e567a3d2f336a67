// connect, status, the display switches and raw register access.
#include "controller/Registers.h"
#include "lumitrim/CabinetRegisters.h"
#include "lumitrim/ProcedureWaits.h"
#include "quillon/ProcedureWaits.h"
#include "quillon/VersionRecord.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {

namespace {

// Takes "bridge" as true without a check, because callers pass the device index of a port the
// session has already handed out. ConnectJob and StatusJob both extend this object.
nlohmann::json BridgeJson(int deviceIndex) { return {{"bridge", true}, {"deviceIndex", deviceIndex}}; }

std::string BridgeLine(int deviceIndex) { return Line("bridge: found, device ", deviceIndex); }

std::string ScreenLine(bool answers) {
  return Line("screen: ", answers ? "answers (EnableStatus set)" : "does not answer (EnableStatus reads 0)");
}

// Addresses the cabinet of the job (or all), as a register write would.
LumitrimPort& AddressedPort(Session& session, int cabinetId) {
  LumitrimPort& port = session.lumitrim();
  // The ID has to be stored before the next call, which takes no argument and so cannot be told
  // the cabinet any other way. The port belongs to the session, so the ID stays set after this
  // returns.
  port.cabinetId = cabinetId;
  port.CabinetSlaveAddressSet();
  return port;
}

// Pairs the name used in text and JSON with the port method that switches the feature, so that one
// job template serves all the switches.
struct Feature {
  const char* name;
  void (LumitrimPort::*apply)(bool);
};

// The switch has no default; the return after it gives a value outside the enumerators a defined
// result. A new enumerator needs its own case, or it would switch colour correction.
constexpr Feature FeatureOf(DisplayFeature feature) {
  switch (feature) {
    case DisplayFeature::Correction:
      return {"correction", &LumitrimPort::DisplayColorCorrection};
    case DisplayFeature::Pixel:
      return {"pixel", &LumitrimPort::DisplayRGBPixelCorrection};
    case DisplayFeature::Id:
      return {"id", &LumitrimPort::DisplayCabinetID};
  }
  return {"correction", &LumitrimPort::DisplayColorCorrection};
}

std::string RegisterText(int reg, int value) {
  return Line("register ", reg, " (", Hex16(reg), ") = ", value, " (", Hex16(value), ")");
}

}  // namespace

// Braced initialisers are evaluated left to right, so the port is obtained before the adapter is
// queried, and the screen check comes last.
ConnectJob::Result ConnectJob::Run(Session& session, const Options&, const Plan&) {
  return {session.lumitrim().deviceIndex, i2cdev::OpenAdapter(), session.quillon().CheckEn()};
}

// A silent screen is a result first and a failure second: the bridge and adapter found are already
// stored when this throws, and can still be told.
void ConnectJob::Judge(const Result& result) {
  if (!result.screenAnswers) {
    throw JobError(ExitCode::NoConnection, "the screen does not answer: EnableStatus (register " +
                                               std::to_string(controller::reg::EnableStatus) + ") reads 0");
  }
}

// The "adapter" key is left out when there is none, whereas StatusJob::Json writes null for a
// missing version record.
nlohmann::json ConnectJob::Json(const Result& result) {
  nlohmann::json json = BridgeJson(result.deviceIndex);
  if (result.adapter) json["adapter"] = i2cdev::AdapterJson(*result.adapter);
  json["screenAnswers"] = result.screenAnswers;
  return json;
}

Lines ConnectJob::Told(const Result& result) {
  Lines lines{BridgeLine(result.deviceIndex)};
  if (result.adapter) lines.push_back(i2cdev::AdapterLine(*result.adapter));
  lines.push_back(ScreenLine(result.screenAnswers));
  return lines;
}

// Adds up the three steps of Run: screen check, cabinet scan and version record. IDs start at 0,
// hence the + 1, and the count must match the one Run passes to AnsweringCabinets.
HardwareFigures StatusJob::Budget(const Options&, const Plan&) {
  return quillon::ScreenCheckFigures() + AnswersFigures(kMaxCabinetId + 1) + quillon::VersionRecordFigures();
}

StatusJob::Result StatusJob::Run(Session& session, const Options&, const Plan&) {
  LumitrimPort& port = session.lumitrim();
  Quillon& quillon = session.quillon();
  Result result{port.deviceIndex, quillon.CheckEn(), AnsweringCabinets(port, kMaxCabinetId + 1), std::nullopt};
  // An unreadable record does not fail the job; eepromVersion stays unset, which becomes null in
  // JSON and "not valid" in the text.
  if (const auto version = quillon::ReadVersionRecord(quillon)) result.eepromVersion = Printable(*version);
  return result;
}

nlohmann::json StatusJob::Json(const Result& result) {
  nlohmann::json json = BridgeJson(result.deviceIndex);
  json["screenAnswers"] = result.screenAnswers;
  json["cabinetsAnswering"] = result.cabinetsAnswering;
  json["eepromVersion"] = result.eepromVersion ? nlohmann::json(*result.eepromVersion) : nlohmann::json();
  return json;
}

Lines StatusJob::Told(const Result& result) {
  const std::vector<int>& answering = result.cabinetsAnswering;
  return {BridgeLine(result.deviceIndex), ScreenLine(result.screenAnswers),
          Line("cabinets answering: ", answering.size(), " (", Ranges(answering), ")"),
          Line("EEPROM version record: ", result.eepromVersion.value_or("not valid (erased or damaged)"))};
}

template <DisplayFeature F>
void DisplaySwitchJob<F>::Arguments(CLI::App& job, Options& options) {
  AddSwitch(&job, options.on);
}

// The figure is that of a single register write, the same for each feature and for on and off.
template <DisplayFeature F>
HardwareFigures DisplaySwitchJob<F>::Budget(const Options&, const Plan&) {
  return lumitrim::RegisterWriteFigures();
}

// Calls the port method FeatureOf picks for F. The parentheses around the member access are
// required, because a call binds tighter than the .* operator.
template <DisplayFeature F>
typename DisplaySwitchJob<F>::Result DisplaySwitchJob<F>::Run(Session& session, const Options& options, const Plan&) {
  (session.lumitrim().*FeatureOf(F).apply)(options.on);
  return {options.on};
}

template <DisplayFeature F>
nlohmann::json DisplaySwitchJob<F>::Json(const Result& result) {
  return {{"feature", FeatureOf(F).name}, {"on", result.on}};
}

template <DisplayFeature F>
Lines DisplaySwitchJob<F>::Told(const Result& result) {
  return {Line("display ", FeatureOf(F).name, ": ", result.on ? "on" : "off", " on all cabinets")};
}

// The member templates are defined in this source file, so other files can link only against the
// instantiations listed here. A new DisplayFeature needs a line here as well as a case in
// FeatureOf.
template struct DisplaySwitchJob<DisplayFeature::Correction>;
template struct DisplaySwitchJob<DisplayFeature::Pixel>;
template struct DisplaySwitchJob<DisplayFeature::Id>;

void DisplayApplyJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("--cabinet", options.cabinet, "cabinet ID, or all (the default)")->transform(CabinetId(true));
}

HardwareFigures DisplayApplyJob::Budget(const Options&, const Plan&) { return lumitrim::ApplyChangesPulseFigures(); }

// Addresses the cabinet first, then pulses; no register value is sent by this job itself.
DisplayApplyJob::Result DisplayApplyJob::Run(Session& session, const Options& options, const Plan&) {
  lumitrim::ApplyStoredPages(AddressedPort(session, options.cabinet));
  return {options.cabinet};
}

nlohmann::json DisplayApplyJob::Json(const Result& result) { return {{"cabinet", result.cabinet}}; }

Lines DisplayApplyJob::Told(const Result& result) { return {Line("ApplyChanges pulsed on ", CabinetName(result.cabinet))}; }

void RegisterWriteJob::Arguments(CLI::App& job, Options& options) {
  AddCabinet(&job, options.cabinet, true, "cabinet ID, or all");
  AddNumber(&job, "register", options.reg, 0, controller::kMaxRegister, "register number", true);
  AddNumber(&job, "value", options.value, 0, controller::kValueMask, "16-bit value", true);
  job.add_flag("--apply", options.apply, "pulse ApplyChanges afterwards, so that the cabinet takes the value up");
}

// Without --apply an empty HardwareFigures is added, so the sum is the write alone.
HardwareFigures RegisterWriteJob::Budget(const Options& options, const Plan&) {
  return lumitrim::RegisterWriteFigures() + (options.apply ? lumitrim::ApplyChangesPulseFigures() : HardwareFigures{});
}

// Worded for a write to all cabinets, the choice for which the job table asks first.
std::string RegisterWriteJob::Loss(const Options&, const Plan&) {
  return "writes a register of every cabinet of the wall";
}

// The value is sent before the pulse, since the pulse is what makes the cabinet take it up. Both
// go through the port addressed once at the top, so they reach the same cabinets.
RegisterWriteJob::Result RegisterWriteJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = AddressedPort(session, options.cabinet);
  port.SendCabinetData(options.reg, options.value);
  if (options.apply) lumitrim::ApplyStoredPages(port);
  return {options};
}

// "applied" repeats the --apply option; it says that the pulse was sent, not that the cabinet
// confirmed the value.
nlohmann::json RegisterWriteJob::Json(const Result& result) {
  const Options& written = result.written;
  return {{"cabinet", written.cabinet}, {"register", written.reg}, {"value", written.value},
          {"applied", written.apply}};
}

Lines RegisterWriteJob::Told(const Result& result) {
  const Options& written = result.written;
  return {Line("wrote ", CabinetName(written.cabinet), " ", RegisterText(written.reg, written.value),
               written.apply ? ", ApplyChanges pulsed" : "")};
}

// Passes false where RegisterWriteJob passes true for "all": the result has room for one cabinet's
// value.
void RegisterReadJob::Arguments(CLI::App& job, Options& options) {
  AddCabinet(&job, options.cabinet, false, "cabinet ID");
  AddNumber(&job, "register", options.reg, 0, controller::kMaxRegister, "register number", true);
}

// A silent cabinet would read 0 like a register that holds 0.
RegisterReadJob::Result RegisterReadJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = session.lumitrim();
  // Has to come before the read, as the value alone cannot show whether the cabinet answered.
  RequireCabinet(port, options.cabinet);
  return {options.cabinet, options.reg, lumitrim::ReadCabinetRegister(port, options.cabinet, options.reg)};
}

nlohmann::json RegisterReadJob::Json(const Result& result) {
  return {{"cabinet", result.cabinet}, {"register", result.reg}, {"value", result.value}};
}

Lines RegisterReadJob::Told(const Result& result) {
  return {Line("cabinet ", result.cabinet, " ", RegisterText(result.reg, result.value))};
}

}  // namespace wallctl
