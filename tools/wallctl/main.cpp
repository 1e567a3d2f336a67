// wallctl: the calibration engineer's command line for an LED wall, over the
// USB-to-I2C bridge; the simulated wall by default.
#include <iostream>

#include <CLI/CLI.hpp>

#include "platform/Clock.h"
#include "platform/Terminal.h"
#include "tools/wallctl/CommandLine.h"
#include "tools/wallctl/Confirm.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/JobTable.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/Simulation.h"

namespace wallctl {
namespace {

void AddGlobalOptions(CLI::App& app, Options& options) {
  app.add_option("--wall", options.wallFile, "state file of the simulated wall, kept between runs")
      ->type_name("FILE")
      ->default_val(options.wallFile);
  app.add_option_function<std::string>(
         "--bridge",
         [&options](const std::string& kind) { options.bridge = kind == "usb" ? BridgeKind::Usb : BridgeKind::Simulated; },
         "sim: the simulated wall (the default when built in); usb: the bridge library as it is, no state file")
      ->check(CLI::IsMember({"sim", "usb"}));
  app.add_flag("--fast", options.fast, "run the waits on virtual time (simulated wall only)");
  app.add_flag("--trace", options.trace, "print every bridge call and wait (simulated wall only)");
  app.add_flag("--json", options.json, "print the result as JSON");
  app.add_flag("-q,--quiet", options.quiet, "no progress bar and no note on the waits");
  app.add_flag("-y,--yes", options.yes, "do not ask before overwriting the whole wall or the EEPROM");
}

void CheckOptions(const Options& options) {
  if (options.bridge == BridgeKind::Usb && (options.fast || options.trace)) {
    throw JobError(ExitCode::Usage, "--fast and --trace need the simulated wall (--bridge sim)");
  }
}

// What a failed job sent to the wall is shown as for a job that succeeded.
void PrintFailure(const JobError& error, const Options& options, const Report& report) {
  nlohmann::json data = report.data;
  if (!report.trace().empty()) {
    if (options.json) data["trace"] = report.trace();
    if (!options.json) {
      for (const std::string& line : report.trace()) std::cout << line << '\n';
    }
  }
  ReportError(error.code(), error.what(), options.json, data);
}

// Runs a job on the wall: the simulated wall's state is loaded before and
// kept after, whether the job succeeds or not, as the hardware would keep it.
void RunOnWall(const Options& options, const ChosenJob& job, Session& session, Report& report) {
  const bool simulated = options.bridge == BridgeKind::Simulated;
  if (simulated) simulation::Begin(options.wallFile, options.trace);
  platform::SetVirtualTime(options.fast);
  try {
    job.row->run(session, *job.args, report.data);
  } catch (...) {
    // The job's own error is the one to report; a state that cannot be kept
    // as well is only noted.
    if (simulated) {
      if (options.trace) report.setTrace(simulation::TraceLines());
      try {
        simulation::End(options.wallFile);
      } catch (const std::exception& error) {
        std::cerr << "wallctl: " << error.what() << '\n';
      }
    }
    throw;
  }
  report.setWaits(session.waits().total(), platform::IsVirtualTime());
  if (simulated) {
    simulation::End(options.wallFile);
    if (options.trace) report.setTrace(simulation::TraceLines());
  }
}

int Run(const Options& options, const ChosenJob& job) {
  const JobRow& row = *job.row;
  JobArgs& args = *job.args;
  Report report;
  try {
    CheckOptions(options);
    if (row.check != nullptr) row.check(args);
    if (AsksFirst(row, args)) Confirm(row.loss(args), options.yes);
    // The bar would mix into the JSON document on standard output.
    const bool draw = !options.quiet && !options.json && platform::IsTerminal(platform::StandardStream::Output);
    Session session(options, draw);
    const long long budget = row.budget != nullptr ? row.budget(args) : 0;
    if (row.budget != nullptr) report.setBudget(budget);
    ProgressScope progress(session.waits(), JobName(row), budget);
    if (NeedsWall(row, args)) {
      RunOnWall(options, job, session, report);
    } else {
      row.run(session, args, report.data);
    }
  } catch (const JobError& error) {
    PrintFailure(error, options, report);
    return static_cast<int>(error.code());
  } catch (const std::exception& error) {
    PrintFailure(Failure(error.what()), options, report);
    return static_cast<int>(ExitCode::Failed);
  }
  report.print(std::cout, options.json, options.quiet, row.tell(report.data));
  return static_cast<int>(ExitCode::Done);
}

}  // namespace
}  // namespace wallctl

int main(int argc, char** argv) {
  using namespace wallctl;
  Options options;
  if (!simulation::Built()) options.bridge = BridgeKind::Usb;
  CLI::App app("Calibrate an LED wall over the USB-to-I2C bridge: cabinet and module gains, backups, records, "
               "the controller EEPROM, gamma and demo modes, pictures.",
               "wallctl");
  app.fallthrough();
  app.require_subcommand(1);
  app.footer("Runs on the simulated wall, kept in the --wall file, unless --bridge usb is given.\n"
             "Exit codes: 0 done, 1 failed, 2 bad arguments, 3 not confirmed, 4 no bridge or no answer.");
  UseHelpLayout(app);
  AddGlobalOptions(app, options);
  std::vector<JobArgs> args;
  ChosenJob chosen;
  AddJobs(app, args, chosen);
  BuiltIns builtIns;
  AddBuiltIns(app, builtIns);
  const std::vector<std::string> words(argv + 1, argv + argc);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);
  } catch (const CLI::ParseError& error) {
    return ReportError(ExitCode::Usage, UsageMessage(app, words, error.what()), AsksForJson(words));
  }
  if (const auto builtIn = RunBuiltIn(app, builtIns, options.json)) return *builtIn;
  return Run(options, chosen);
}
