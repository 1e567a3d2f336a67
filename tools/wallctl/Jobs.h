#pragma once
// Every job of the table (JobTable.cpp), area by area: its options, what its
// check finds, its result and how that is told; or, for the jobs over
// JobArgs, the named functions of each step.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "formats/PackedValues.h"
#include "tools/wallctl/I2cDevBridge.h"
#include "tools/wallctl/JobTable.h"
#include "tools/wallctl/TypedJob.h"

namespace wallctl {

// connect, status, display, register (WallJobs.cpp)
struct NoOptions {};
struct NoPlan {};

struct ConnectJob {
  using Options = NoOptions;
  using Plan = NoPlan;
  struct Result {
    int deviceIndex = 0;
    std::optional<i2cdev::Adapter> adapter;
    bool screenAnswers = false;
  };
  static Result Run(Session& session, const Options&, const Plan&);
  // A screen that does not answer fails the job, with what was found.
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct StatusJob {
  using Options = NoOptions;
  using Plan = NoPlan;
  struct Result {
    int deviceIndex = 0;
    bool screenAnswers = false;
    std::vector<int> cabinetsAnswering;
    std::optional<std::string> eepromVersion;  // printable; none when not valid
  };
  static long long Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options&, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

enum class DisplayFeature { Correction, Pixel, Id };

template <DisplayFeature F>
struct DisplaySwitchJob {
  struct Options {
    bool on = false;
  };
  using Plan = NoPlan;
  struct Result {
    bool on = false;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct DisplayApplyJob {
  struct Options {
    int cabinet = kAllCabinets;
  };
  using Plan = NoPlan;
  struct Result {
    int cabinet = 0;
  };
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct RegisterWriteJob {
  struct Options {
    int cabinet = 0;
    int reg = 0;
    int value = 0;
    bool apply = false;
  };
  using Plan = NoPlan;
  struct Result {
    Options written;
  };
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options& options, const Plan&);
  static std::string Loss(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct RegisterReadJob {
  struct Options {
    int cabinet = 0;
    int reg = 0;
  };
  using Plan = NoPlan;
  struct Result {
    int cabinet = 0;
    int reg = 0;
    int value = 0;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// cabinet, module, backup (GainJobs.cpp)
// The cabinet correction stores; the preview only shows.
template <bool Stores>
struct CabinetGainsJob {
  struct Options {
    int cabinet = 0;
    formats::ModuleGains gains;
  };
  using Plan = NoPlan;
  using Result = Options;
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options&, const Plan&);
  static std::string Loss(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};
using CabinetSetJob = CabinetGainsJob<true>;
using CabinetPreviewJob = CabinetGainsJob<false>;

struct ModuleSetJob {
  struct Options {
    int cabinet = 0;
    int module = 0;
    formats::ModuleGains gains;
    bool apply = false;
  };
  using Plan = NoPlan;
  using Result = Options;
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options& options, const Plan&);
  static std::string Loss(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct ModuleGetJob {
  struct Options {
    int cabinet = 0;
    int module = 0;
  };
  using Plan = NoPlan;
  struct Result {
    int cabinet = 0;
    int module = 0;
    formats::ModuleGains gains;
  };
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct BackupJob {
  struct Options {
    std::string output;  // where else the backup goes
  };
  using Plan = NoPlan;
  struct Result {
    std::string file;
    int cabinets = 0;
    std::vector<int> allZeroCabinets;
    std::optional<std::string> copy;
  };
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static void Deliver(const Options& options, Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// restore, measure, calibrate: page by page (CalibrationJobs.cpp)
void RestoreArguments(CLI::App&, JobArgs&);
void CheckRestore(JobArgs&);
std::string RestoreLoss(const JobArgs&);
void RunRestore(Session&, const JobArgs&, Result&);
Lines TellRestore(const Result&);
void MeasureArguments(CLI::App&, JobArgs&);
void RunMeasure(Session&, const JobArgs&, Result&);
Lines TellMeasure(const Result&);
void CalibrateArguments(CLI::App&, JobArgs&);
void CheckCalibrate(JobArgs&);
std::string CalibrateLoss(const JobArgs&);
void RunCalibrate(Session&, const JobArgs&, Result&);
Lines TellCalibrate(const Result&);

// serial, pc (RecordJobs.cpp)
struct SerialWriteJob {
  struct Options {
    int cabinet = 0;
    int page = 0;
    std::string text;
  };
  using Plan = NoPlan;
  using Result = Options;
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options&, const Plan&);
  static std::string Loss(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct SerialReadJob {
  struct Options {
    int cabinet = 0;
    int page = 0;
  };
  using Plan = NoPlan;
  struct Result {
    int cabinet = 0;
    int page = 0;
    std::string serial;  // printable
    bool erased = false;
  };
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  // An erased page holds no serial number: a failed read.
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct PcWriteJob {
  struct Options {
    int cabinet = 0;
    int page = 0;
    std::string text;
    int year = -1;
    int month = -1;
    int number = -1;
  };
  using Plan = NoPlan;
  struct Result {
    int cabinet = 0;
    int page = 0;
    bool stored = false;
    std::string record;  // as the engineer gave it
  };
  static void Arguments(CLI::App& job, Options& options);
  static NoPlan Check(const Options& options);
  static long long Budget(const Options&, const Plan&);
  static std::string Loss(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct PcReadJob {
  struct Options {
    int cabinet = 0;
    int page = 0;
  };
  using Plan = NoPlan;
  struct Result {
    int cabinet = 0;
    int page = 0;
    std::optional<formats::PcRecord> record;  // none when the page holds no valid one
  };
  static void Arguments(CLI::App& job, Options& options);
  static long long Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// eeprom, demo (EepromJobs.cpp)
void EepromReadArguments(CLI::App&, JobArgs&);
void RunEepromRead(Session&, const JobArgs&, Result&);
Lines TellEepromRead(const Result&);
void RunEepromDump(Session&, const JobArgs&, Result&);
Lines TellEepromDump(const Result&);
void EepromWriteArguments(CLI::App&, JobArgs&);
void CheckEepromWrite(JobArgs&);
std::string EepromWriteLoss(const JobArgs&);
void RunEepromWrite(Session&, const JobArgs&, Result&);
Lines TellEepromWrite(const Result&);
void RunEepromVersion(Session&, const JobArgs&, Result&);
Lines TellEepromVersion(const Result&);
void DemoArguments(CLI::App&, JobArgs&);
void CheckDemo(JobArgs&);
void RunDemo(Session&, const JobArgs&, Result&);
Lines TellDemo(const Result&);

// image inspect, build, plot (ImageJobs.cpp)
void ImageFileArguments(CLI::App&, JobArgs&);
void RunImageInspect(Session&, const JobArgs&, Result&);
Lines TellImageInspect(const Result&);
void ImageBuildArguments(CLI::App&, JobArgs&);
void RunImageBuild(Session&, const JobArgs&, Result&);
Lines TellImageBuild(const Result&);
void ImagePlotArguments(CLI::App&, JobArgs&);
void CheckImagePlot(JobArgs&);
void RunImagePlot(Session&, const JobArgs&, Result&);
Lines TellImagePlot(const Result&);

// picture wall (PictureJobs.cpp)
void PictureWallArguments(CLI::App&, JobArgs&);
void RunPictureWall(Session&, const JobArgs&, Result&);
Lines TellPictureWall(const Result&);

// sim reset and sim status (Simulation.cpp), sim fault (SimFaults.cpp)
void SimResetArguments(CLI::App&, JobArgs&);
void CheckSimReset(JobArgs&);
void RunSimReset(Session&, const JobArgs&, Result&);
Lines TellSimReset(const Result&);
void RunSimStatus(Session&, const JobArgs&, Result&);
Lines TellSimStatus(const Result&);
void SimFaultArguments(CLI::App&, JobArgs&);
void RunSimFault(Session&, const JobArgs&, Result&);
Lines TellSimFault(const Result&);

}  // namespace wallctl
