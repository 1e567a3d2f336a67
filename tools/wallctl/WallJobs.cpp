// connect, status, the display switches and raw register access.
#include "tools/wallctl/I2cDevBridge.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"
#include "transport/BusMap.h"

namespace wallctl {
namespace {

constexpr int kMaxRegister = 0xFFFF;
constexpr int kMaxValue = 0xFFFF;

void ReportBridge(const LumitrimPort& port, Report& report) {
  report.data["bridge"] = true;
  report.data["deviceIndex"] = port.deviceIndex;
  report.say("bridge: found, device ", port.deviceIndex);
}

bool ReportScreen(Quillon& quillon, Report& report) {
  const bool answers = quillon.CheckEn();
  report.data["screenAnswers"] = answers;
  report.say("screen: ", answers ? "answers (EnableStatus set)" : "does not answer (EnableStatus reads 0)");
  return answers;
}

void AddConnect(CLI::App& app, Jobs& jobs) {
  auto* connect = app.add_subcommand("connect", "Open the USB-to-I2C bridge and check that the screen answers");
  jobs.add(connect).run = [](Session& session, Report& report) {
    ReportBridge(session.lumitrim(), report);
    i2cdev::ReportAdapter(report);
    if (!ReportScreen(session.quillon(), report)) {
      throw JobError(ExitCode::NoConnection, "the screen does not answer: EnableStatus (register 19) reads 0");
    }
  };

  auto* status = app.add_subcommand(
      "status", "Bridge, screen, the cabinets that answer at their own address, and the EEPROM's version record");
  jobs.add(status).run = [](Session& session, Report& report) {
    LumitrimPort& port = session.lumitrim();
    ReportBridge(port, report);
    Quillon& quillon = session.quillon();
    ReportScreen(quillon, report);
    const auto answering =
        AnsweringCabinets(port, kMaxCabinetId + 1);
    report.data["cabinetsAnswering"] = answering;
    report.say("cabinets answering: ", answering.size(), " (", Ranges(answering), ")");
    const auto version = ReadVersionRecord(quillon);
    report.data["eepromVersion"] = version ? nlohmann::json(Printable(*version)) : nlohmann::json();
    report.say("EEPROM version record: ", version ? Printable(*version) : "not valid (erased or damaged)");
  };
}

void AddDisplay(CLI::App& app, Jobs& jobs) {
  auto* display = AddGroup(app, "display", "Switch display features of all cabinets on or off");
  struct Feature {
    const char* name;
    const char* help;
    void (LumitrimPort::*apply)(bool);
  };
  static const Feature kFeatures[] = {
      {"correction", "Show the picture with the stored colour correction applied",
       &LumitrimPort::DisplayColorCorrection},
      {"pixel", "Show the RGB pixel correction", &LumitrimPort::DisplayRGBPixelCorrection},
      {"id", "Show each cabinet's ID on its screen", &LumitrimPort::DisplayCabinetID},
  };
  for (const Feature& feature : kFeatures) {
    auto on = std::make_shared<bool>(false);
    auto* sub = display->add_subcommand(feature.name, feature.help);
    AddSwitch(sub, *on);
    jobs.add(sub).run = [on, &feature](Session& session, Report& report) {
      (session.lumitrim().*feature.apply)(*on);
      report.data["feature"] = feature.name;
      report.data["on"] = *on;
      report.say("display ", feature.name, ": ", *on ? "on" : "off", " on all cabinets");
    };
  }

  auto cabinet = std::make_shared<int>(kAllCabinets);
  auto* apply = display->add_subcommand(
      "apply", "Make cabinets show the values just stored: pulse ApplyChanges (0, then 1)");
  apply->add_option("--cabinet", *cabinet, "cabinet ID, or all (the default)")->transform(CabinetId(true));
  jobs.add(apply).run = [cabinet](Session& session, Report& report) {
    LumitrimPort& port = session.lumitrim();
    port.cabinetId = *cabinet;
    port.CabinetSlaveAddressSet();
    PulseApplyChanges(port);
    report.data["cabinet"] = *cabinet;
    report.say("ApplyChanges pulsed on ", CabinetName(*cabinet));
  };
}

struct RegisterArgs {
  int cabinet = 0;
  int reg = 0;
  int value = 0;
  bool apply = false;
};

void AddRegister(CLI::App& app, Jobs& jobs) {
  auto* group = AddGroup(app, "register", "Raw access to one FPGA register of a cabinet");

  auto args = std::make_shared<RegisterArgs>();
  auto* write = group->add_subcommand("write", "Write a 16-bit value to a register");
  AddCabinet(write, args->cabinet, true, "cabinet ID, or all");
  AddNumber(write, "register", args->reg, 0, kMaxRegister, "register number", true);
  AddNumber(write, "value", args->value, 0, kMaxValue, "16-bit value", true);
  write->add_flag("--apply", args->apply, "pulse ApplyChanges afterwards, so that the cabinet takes the value up");
  Job& writeJob = jobs.add(write);
  writeJob.prepare = ConfirmWhenAll(args, "writes a register of every cabinet of the wall");
  writeJob.run = [args](Session& session, Report& report) {
    LumitrimPort& port = session.lumitrim();
    port.cabinetId = args->cabinet;
    port.CabinetSlaveAddressSet();
    port.SendCabinetData(args->reg, args->value);
    if (args->apply) {
      PulseApplyChanges(port);
    }
    report.data["cabinet"] = args->cabinet;
    report.data["register"] = args->reg;
    report.data["value"] = args->value;
    report.data["applied"] = args->apply;
    report.say("wrote ", CabinetName(args->cabinet), " register ", args->reg, " (", Hex16(args->reg),
               ") = ", args->value, " (", Hex16(args->value), ")", args->apply ? ", ApplyChanges pulsed" : "");
  };

  auto readArgs = std::make_shared<RegisterArgs>();
  auto* read = group->add_subcommand("read", "Read a register (a cabinet that does not answer reads 0)");
  AddCabinet(read, readArgs->cabinet, false, "cabinet ID");
  AddNumber(read, "register", readArgs->reg, 0, kMaxRegister, "register number", true);
  jobs.add(read).run = [readArgs](Session& session, Report& report) {
    session.lumitrim();
    const int value = ReadCabinetRegister(readArgs->cabinet, readArgs->reg);
    report.data["cabinet"] = readArgs->cabinet;
    report.data["register"] = readArgs->reg;
    report.data["value"] = value;
    report.say("cabinet ", readArgs->cabinet, " register ", readArgs->reg, " (", Hex16(readArgs->reg),
               ") = ", value, " (", Hex16(value), ")");
  };
}

}  // namespace

void AddWallJobs(CLI::App& app, Jobs& jobs) {
  AddConnect(app, jobs);
  AddDisplay(app, jobs);
  AddRegister(app, jobs);
}

}  // namespace wallctl
