#pragma once
// One job as the command line holds it: its own options, what its check
// finds before the wall is touched, and the result its run returns, from
// which both the text and --json are told.
//
// A job type J gives:
//   struct Options;                      what the command line sets
//   struct Plan;                         what the check finds (may be empty)
//   struct Result;                       what the run returns
//   static void Arguments(CLI::App&, Options&);
//   static Result Run(Session&, const Options&, const Plan&);
//     or, for a result that is told as far as it got when the run fails or
//     is stopped part way:
//   static void Run(Session&, const Options&, const Plan&, Result&);
//   static nlohmann::json Json(const Result&);   the --json fields
//   static Lines Told(const Result&);            the text
// and where it needs them:
//   static void Resolve(Options&, const wallctl::Options& global);
//                                        replaces a name an option stands for
//                                        ("latest") by what it names for the
//                                        run's wall; throws JobError
//   static Plan Check(const Options&);   throws JobError
//   static void Survey(Session&, const Options&, Plan&);
//                                        on the wall, before the question:
//                                        what the job reads and works out for
//                                        the question to state (reads only)
//   static HardwareFigures Budget(const Options&, const Plan&);
//                                        the waits and bridge calls it makes
//   static std::string Loss(const Options&, const Plan&);   what it overwrites
//   static void Judge(const Result&);    throws JobError for a result that fails
//   static void Deliver(Session&, const Options&, Result&);
//                                        writes the files the result goes to;
//                                        when that fails, the result found on
//                                        the wall is still told
// The table's rules read three options where a job has them: `cabinet` (all
// cabinets asks first), `dryRun` (writes nothing) and `backup` (a file read
// instead of the wall).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "formats/BusTime.h"
#include "tools/wallctl/Job.h"

namespace wallctl {

using formats::HardwareFigures;

class Session;

using Lines = std::vector<std::string>;

// For a job without options, or whose check finds nothing.
struct NoOptions {};
struct NoPlan {};

class ParsedJob {
 public:
  virtual ~ParsedJob() = default;
  virtual void addArguments(CLI::App& job) = 0;
  // First after parsing: the names options stand for, for the run's wall.
  virtual void resolve(const Options& global) = 0;
  // Before the wall or any file is touched: checks files and arguments.
  virtual void check() = 0;
  // Whether the job reads the wall before its question; survey does it.
  virtual bool surveys() const = 0;
  virtual void survey(Session& session) = 0;
  // What it asks of the hardware, every cabinet answering; none for a job
  // that states no budget.
  virtual std::optional<HardwareFigures> budget() const = 0;
  virtual std::string loss() const = 0;
  virtual bool allCabinets() const = 0;
  virtual bool dryRun() const = 0;
  // A file read instead of the wall.
  virtual bool readsFile() const = 0;
  virtual void run(Session& session) = 0;
  // The result's fields; none when the run did not return one.
  virtual nlohmann::json json() const = 0;
  virtual Lines text() const = 0;
};

template <typename J>
class JobOf final : public ParsedJob {
 public:
  void addArguments(CLI::App& job) override {
    if constexpr (requires { J::Arguments(job, options_); }) J::Arguments(job, options_);
  }
  void resolve(const Options& global) override {
    if constexpr (requires { J::Resolve(options_, global); }) J::Resolve(options_, global);
  }
  void check() override {
    if constexpr (requires { J::Check(options_); }) plan_ = J::Check(options_);
  }
  bool surveys() const override {
    return requires(Session& session, typename J::Plan& plan) { J::Survey(session, options_, plan); };
  }
  void survey(Session& session) override {
    if constexpr (requires { J::Survey(session, options_, plan_); }) J::Survey(session, options_, plan_);
  }
  std::optional<HardwareFigures> budget() const override {
    if constexpr (requires { J::Budget(options_, plan_); }) return J::Budget(options_, plan_);
    return std::nullopt;
  }
  std::string loss() const override {
    if constexpr (requires { J::Loss(options_, plan_); }) return J::Loss(options_, plan_);
    return {};
  }
  bool allCabinets() const override {
    if constexpr (requires { options_.cabinet; }) return options_.cabinet == kAllCabinets;
    return false;
  }
  bool dryRun() const override {
    if constexpr (requires { options_.dryRun; }) return options_.dryRun;
    return false;
  }
  bool readsFile() const override {
    if constexpr (requires { options_.backup; }) return !options_.backup.empty();
    return false;
  }
  void run(Session& session) override {
    if constexpr (requires(typename J::Result& result) { J::Run(session, options_, plan_, result); }) {
      J::Run(session, options_, plan_, result_.emplace());
    } else {
      result_ = J::Run(session, options_, plan_);
    }
    if constexpr (requires { J::Judge(*result_); }) J::Judge(*result_);
    if constexpr (requires { J::Deliver(session, options_, *result_); }) J::Deliver(session, options_, *result_);
  }
  nlohmann::json json() const override { return result_ ? J::Json(*result_) : nlohmann::json::object(); }
  Lines text() const override { return result_ ? J::Told(*result_) : Lines{}; }

 private:
  typename J::Options options_;
  typename J::Plan plan_;
  std::optional<typename J::Result> result_;
};

template <typename J>
std::unique_ptr<ParsedJob> MakeJob() {
  return std::make_unique<JobOf<J>>();
}

}  // namespace wallctl
