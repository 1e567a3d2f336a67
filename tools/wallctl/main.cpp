// wallctl: the calibration engineer's command line for an LED wall, over the
// USB-to-I2C bridge; the simulated wall by default.
#include <cstdlib>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include "platform/Clock.h"
#include "platform/ConsoleText.h"
#include "platform/Terminal.h"
#include "tools/wallctl/CommandLine.h"
#include "tools/wallctl/Confirm.h"
#include "tools/wallctl/Bridges.h"
#include "tools/wallctl/Interruption.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/JobTable.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/Simulation.h"
#include "tools/wallctl/WallLock.h"

namespace wallctl {
namespace {

void AddGlobalOptions(CLI::App& app, Options& options) {
  app.add_option("--wall", options.wallFile, "state file of the simulated wall, kept between runs")
      ->type_name("FILE")
      ->default_val(options.wallFile);
  app.add_option_function<std::string>(
         "--bridge",
         [&options](const std::string& spelling) { options.bridge = FindBridge(spelling, options.bridgeTarget)->kind; },
         BridgeHelp())
      ->check(CLI::Validator([](std::string& spelling) { return CheckBridgeSpelling(spelling); }, "BRIDGE"));
  app.add_flag("--fast", options.fast, "run the waits on virtual time (simulated wall only)");
  app.add_flag("--trace", options.trace, "print every bridge call and wait (simulated wall only)");
  app.add_flag("--json", options.json, "print the result as JSON");
  app.add_flag("-q,--quiet", options.quiet, "no progress bar and no note on the waits");
  app.add_flag("-y,--yes", options.yes, "do not ask before overwriting the whole wall or the EEPROM");
  app.add_flag("--no-wait", options.noWait, "refuse at once (exit 4) when another run is using the wall");
}

void CheckOptions(const Options& options) {
  if (options.bridge != BridgeKind::Simulated && (options.fast || options.trace)) {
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

// Ctrl-C: the simulated wall keeps what reached it, and the run says how far
// the job got.
[[noreturn]] void StopInterrupted(const Options& options, const ParsedJob& job, Session& session, Report& report,
                                  const std::string& howFar) {
  session.waits().endBar();
  if (options.bridge == BridgeKind::Simulated) {
    try {
      simulation::End(options.wallFile);
    } catch (const std::exception& error) {
      std::cerr << "wallctl: " << error.what() << '\n';
    }
  }
  report.data.update(job.json());
  report.data["interrupted"] = true;
  const ExitCode code = InterruptedExitCode();
  PrintFailure(JobError(code, "interrupted: " + howFar), options, report);
  std::cout.flush();
  std::cerr.flush();
  // Ends here, in the middle of the library's operation: nothing after it
  // may reach the wall.
  std::_Exit(static_cast<int>(code));
}

// Runs a job on the wall: the simulated wall's state is loaded before and
// kept after, whether the job succeeds or not, as the hardware would keep it.
// A job that reads the wall for its question (`asksOnWall`) asks once it
// has; a stop before the answer ends the run with nothing written.
void RunOnWall(const Options& options, const ChosenJob& job, Session& session, Report& report,
               const std::optional<HardwareFigures>& budget, bool asksOnWall) {
  const bool simulated = options.bridge == BridgeKind::Simulated;
  if (simulated) simulation::Begin(options.wallFile, options.trace);
  // The simulated wall's bus is timed as its state file says.
  if (budget) report.setBudget(*budget, simulated ? simulation::WallTiming() : simulation::BridgeTiming{});
  platform::SetVirtualTime(options.fast);
  std::optional<InterruptWatch> interrupts;
  try {
    job.job->survey(session);
    if (asksOnWall) {
      session.waits().endBar();
      Confirm(job.job->loss(), options.yes);
    }
    interrupts.emplace(*job.row, budget ? budget->waitMs : 0, session, [&](const std::string& howFar) {
      StopInterrupted(options, *job.job, session, report, howFar);
    });
    job.job->run(session);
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
    const simulation::BusTime bus = simulation::MeasuredBusTime();
    report.setBusTime(bus.busMs, bus.hardwareMs);
    simulation::End(options.wallFile);
    if (options.trace) report.setTrace(simulation::TraceLines());
  }
  session.wallKept();
}

int Run(const Options& options, const ChosenJob& job, char** argv) {
  const JobRow& row = *job.row;
  ParsedJob& parsed = *job.job;
  Report report;
  try {
    CheckOptions(options);
    if (const auto load = BridgeOf(options.bridge).load) load(options.bridgeTarget, argv);
    parsed.resolve(options);
    parsed.check();
    const bool asks = AsksFirst(row, parsed, options);
    if (asks && !parsed.surveys()) Confirm(parsed.loss(), options.yes);
    // Held until the run ends, so that no other run loads the state before
    // this one has saved it.
    platform::FileLock wallLock;
    if (options.bridge == BridgeKind::Simulated && (NeedsWall(row, parsed) || row.reach == Reach::StateFile)) {
      wallLock = HoldWall(options, JobName(row));
    }
    // On standard error, so that what standard output keeps is the result;
    // none beside a JSON document, which a script reads.
    const bool draw = !options.quiet && !options.json && platform::IsTerminal(platform::StandardStream::Error);
    Session session(options, draw);
    const std::optional<HardwareFigures> budget = parsed.budget();
    ProgressScope progress(session.waits(), JobName(row), budget ? budget->waitMs : 0);
    if (NeedsWall(row, parsed)) {
      RunOnWall(options, job, session, report, budget, asks && parsed.surveys());
    } else {
      if (budget) report.setBudget(*budget, simulation::BridgeTiming{});
      parsed.run(session);
    }
  } catch (const JobError& error) {
    report.data.update(parsed.json());
    PrintFailure(error, options, report);
    return static_cast<int>(error.code());
  } catch (const std::exception& error) {
    report.data.update(parsed.json());
    PrintFailure(Failure(error.what()), options, report);
    return static_cast<int>(ExitCode::Failed);
  }
  report.data.update(parsed.json());
  report.print(std::cout, options.json, options.quiet, parsed.text());
  return static_cast<int>(ExitCode::Done);
}

}  // namespace
}  // namespace wallctl

int main(int argc, char** argv) {
  using namespace wallctl;
  platform::UseUnicodeConsole();
  Options options;
  if (!simulation::Built()) options.bridge = BridgeKind::Library;
  CLI::App app("Calibrate an LED wall over the USB-to-I2C bridge: cabinet and module gains, backups, records, "
               "the controller EEPROM, gamma and demo modes, pictures.",
               "wallctl");
  app.fallthrough();
  app.require_subcommand(1);
  app.footer("Runs on the simulated wall, kept in the --wall file, unless --bridge usb is given.\n"
             "Exit codes: 0 done, 1 failed, 2 bad arguments, 3 not confirmed, 4 no bridge, no answer or the wall in use,\n"
             "5 measured out of tolerance, 130 interrupted (Ctrl-C; 129 SIGHUP or the console closed, 143 SIGTERM).");
  UseHelpLayout(app);
  AddGlobalOptions(app, options);
  std::vector<std::unique_ptr<ParsedJob>> jobs;
  ChosenJob chosen;
  AddJobs(app, jobs, chosen);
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
  return Run(options, chosen, argv);
}
