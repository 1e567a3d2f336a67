#pragma once
// Every job of the table (JobTable.cpp), area by area: its options, what its
// check finds, its result and how that is told (tools/wallctl/TypedJob.h).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "formats/PackedValues.h"
#include "calibration/ModuleSelection.h"
#include "lumitrim/PagePlan.h"
#include "lumitrim/TestPattern.h"
#include "tools/wallctl/CalibrationRecord.h"
#include "tools/wallctl/CalibrationReport.h"
#include "tools/wallctl/CameraJobs.h"
#include "tools/wallctl/I2cDevBridge.h"
#include "tools/wallctl/JobTable.h"
#include "tools/wallctl/TypedJob.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {

// connect, status, display, register (WallJobs.cpp)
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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options& options, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options& options, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static void Deliver(Session&, const Options& options, Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// restore, measure, calibrate: page by page (CalibrationJobs.cpp).
// A page plan as the wall takes it: its schedule on hardware and, once its
// write has begun, where each of its cabinets stands; a run stopped part way
// tells exactly that.
struct PagePlanWrite {
  int pages = 0;                // in the plan
  std::vector<int> cabinets;    // of the plan
  lumitrim::WriteOrder order = lumitrim::WriteOrder::SideBySide;
  lumitrim::PlanSchedule schedule;
  std::optional<lumitrim::PlanWriteResult> written;  // none until the write begins
};

struct RestoreJob {
  struct Options {
    std::string file;  // the backup file
    bool includeZeroBlocks = false;  // write all-zero blocks too
    bool oneAtATime = false;         // one cabinet after another
    std::string backupDir;           // where --from latest looks
  };
  struct Plan {
    std::vector<int> zeroBlocks;  // cabinets whose block holds only zeros
  };
  struct Result {
    std::string file;
    int cabinets = 0;  // of the backup
    std::vector<int> zeroBlocksWritten;
    PagePlanWrite write;
  };
  static void Arguments(CLI::App& job, Options& options);
  static void Resolve(Options& options, const wallctl::Options& global);
  static Plan Check(const Options& options);
  static std::string Loss(const Options& options, const Plan& checked);
  static void Run(Session& session, const Options& options, const Plan& checked, Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};
struct MeasureJob {
  struct Options {
    std::string file = "measurements.csv";
    double noise = 1;        // times the instrument's default noise
    std::uint64_t seed = 1;  // of the instrument's noise
    int repeat = 1;          // readings per pattern, averaged
    std::string cabinets;    // "0-3,7": the cabinets to read; empty: the whole wall
    PictureOptions pictures;  // the imaging colorimeter's pictures instead
  };
  using Plan = NoPlan;
  struct Result {
    Options taken;
    int cabinets = 0;
    int modules = 0;
    std::vector<int> measured;  // the cabinets read
    std::vector<int> silent;    // cabinets of the wall that did not answer, left out
    std::optional<PicturesTaken> pictures;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};
struct CalibrateJob {
  struct Options {
    std::string measurements;  // an instrument's file instead of measuring
    std::string pictures;      // or a folder of an imaging colorimeter's pictures
    bool dryRun = false;
    std::string white;         // "x,y", "6500K" or "D65"; empty: the wall's median white
    double luminance = 0;      // cd/m²; 0: the highest every module reaches
    double clipPercent = 0;
    double noise = 1;          // times the instrument's default noise
    std::uint64_t seed = 1;    // of the instrument's noise
    double luminanceTolerance = 2.0;  // ± %
    double deltaUvTolerance = 0.004;
    double stepTolerance = 3.0;       // % between modules that touch
    std::string reportFolder;  // empty: calibration-report, and none on a dry run
    int columns = 0;           // cabinets per row of the wall
    bool oneAtATime = false;   // one cabinet after another
    bool newTarget = false;    // solve a target anew instead of keeping the record's
    std::string backupDir;     // the dated backup's folder; empty: the wall's
    bool strict = false;       // fail (exit 5) when the figures after do
    bool serials = false;      // read the cabinets' serial numbers for the report
    std::string exclude;       // modules and cabinets that keep their gains
    std::string cabinets;      // the cabinets to calibrate; empty: the wall's
    double deadband = 0.5;     // of each tolerance, within which a module keeps its gains
    std::string takenAt;       // a backup of the gains a file without them was taken at
    int repeat = 1;            // readings per pattern of the simulated wall's instrument, averaged
  };
  // What the question states, and the result tells of the plan.
  struct Solved {
    int cabinets = 0;          // of the wall
    std::string measurements;  // the file, or the simulated wall's instrument
    calibration::Target target;
    std::string targetKeptFrom;  // the date of the record's calibration whose target is kept
    std::vector<calibration::ModuleId> shortfall;
    std::vector<calibration::ModuleId> excluded;  // keep their gains, as asked
    std::vector<int> notAsked;  // cabinets before the last one asked for, left out by --cabinets
    std::vector<int> silent;    // cabinets that do not answer, left out
    int keptModules = 0;        // near enough to the target to keep their gains
    std::string measurementDigest;  // of the file; empty for the instrument's readings
    std::vector<std::pair<int, SerialNumber>> serials;  // of the cabinets calibrated, when read
    nlohmann::json figures;    // before beside after (predicted), as the report gives them
  };
  // Read and solved before the question.
  struct Plan {
    calibration::ModuleSelection exclude;
    std::vector<int> calibrated;  // the cabinets read and solved
    Solved solved;
    CalibrationFigures figures;
    lumitrim::WallModuleGains wanted;
    lumitrim::PagePlan pages;
    PagePlanWrite write;
    std::string record;  // the wall's calibration record
  };
  struct Result {
    Solved solved;
    bool dryRun = false;
    PagePlanWrite write;
    std::string backup;  // empty until it is kept
    std::optional<bool> pass;  // the figures after, once the job has run to its end
    std::optional<nlohmann::json> files;  // the report's, once written
  };
  static void Arguments(CLI::App& job, Options& c);
  static Plan Check(const Options& c);
  static void Survey(Session& session, const Options& c, Plan& plan);
  static std::string Loss(const Options& c, const Plan& plan);
  static void Run(Session& session, const Options& c, const Plan& plan, Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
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
  static HardwareFigures Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// eeprom, demo (EepromJobs.cpp)
// What a read of the EEPROM found, and where it was kept.
struct EepromImageRead {
  std::optional<std::string> output;  // the bin file it was also written to
  bool parsed = false;
  std::string problem;  // the first check an image that does not parse fails
  std::string version;  // printable
  int modes = 0;
  std::optional<std::string> dump;  // Quillon's dump, replaced or written
};

struct EepromReadJob {
  struct Options {
    std::string output;
  };
  using Plan = NoPlan;
  using Result = EepromImageRead;
  static void Arguments(CLI::App& job, Options& options);
  static HardwareFigures Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct EepromDumpJob {
  using Options = NoOptions;
  using Plan = NoPlan;
  using Result = EepromImageRead;
  static HardwareFigures Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options&, const Plan&);
  static void Judge(const Result& result);
  static void Deliver(Session& session, const Options&, Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct EepromWriteJob {
  struct Options {
    std::string file;
  };
  struct Plan {
    std::string version;  // printable, for the question
  };
  // The first block that read back different, read once more.
  struct FailedBlock {
    int block = 0;
    int first = 0;  // its first and last byte
    int last = 0;
    int differ = 0;  // bytes that differ from the image now
    int address = 0;  // the first of them, what it holds and what the image has
    int read = 0;
    int image = 0;
  };
  struct Result {
    std::string image;
    std::string version;  // printable
    bool verified = false;
    std::optional<FailedBlock> failedBlock;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Plan Check(const Options& options);
  static HardwareFigures Budget(const Options&, const Plan&);
  static std::string Loss(const Options& options, const Plan& plan);
  static Result Run(Session& session, const Options& options, const Plan&);
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct EepromVersionJob {
  using Options = NoOptions;
  using Plan = NoPlan;
  struct Result {
    std::optional<std::string> version;  // printable; none when not valid
  };
  static HardwareFigures Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options&, const Plan&);
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct DemoJob {
  struct Options {
    int mode = 0;
    std::string file;  // empty: the last dump
  };
  struct Plan {
    std::string file;  // the image the mode comes from
    int gammaLoads = 0;
    int modeWrites = 0;
  };
  struct Result {
    int mode = 0;
    std::string image;
    bool switched = false;
    std::string name;  // printable
    int writes = 0;
    std::vector<std::string> gammaLoaded;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Plan Check(const Options& options);
  static HardwareFigures Budget(const Options&, const Plan& plan);
  static Result Run(Session& session, const Options& options, const Plan& plan);
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// image inspect, build, plot (ImageJobs.cpp)
struct ImageInspectJob {
  struct Options {
    std::string file;
  };
  using Plan = NoPlan;
  struct Result {
    std::string image;
    nlohmann::json description;  // the image told in the form image build reads
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct ImageBuildJob {
  struct Options {
    std::string description;  // the JSON description
    std::string file;
  };
  using Plan = NoPlan;
  struct Result {
    std::string image;
    std::string description;
    std::optional<std::string> version;  // none without a version section
    int gammaSets = 0;
    int modes = 0;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct ImagePlotJob {
  struct Options {
    std::string file;
    std::string png = "gamma.png";
    std::string svg;
  };
  using Plan = NoPlan;
  struct Result {
    std::string image;
    int width = 0;
    int height = 0;
    std::string png;  // empty: none written
    std::string svg;
  };
  static void Arguments(CLI::App& job, Options& options);
  static NoPlan Check(const Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// picture wall (PictureJobs.cpp)
// layout (KeptLayout.cpp): the wall's cabinets per row, kept with the wall.
struct LayoutJob {
  struct Options {
    int columns = 0;  // 0: show the kept layout
  };
  using Plan = NoPlan;
  struct Result {
    std::string file;
    int columns = 0;
    bool kept = false;     // a layout is kept
    bool changed = false;  // this run kept it
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct PictureWallJob {
  struct Options {
    std::string backup;  // a backup file instead of the wall
    std::string file = "wall.png";
    int columns = 0;
    int cabinets = 0;
  };
  using Plan = NoPlan;
  struct Result {
    std::string picture;
    std::string source;
    int width = 0;
    int height = 0;
    int cabinets = 0;
  };
  static void Arguments(CLI::App& job, Options& options);
  static HardwareFigures Budget(const Options&, const Plan&);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// sim reset and sim status (Simulation.cpp), sim fault (SimFaults.cpp): jobs
// of the simulated wall alone, made where it is built in.
std::unique_ptr<ParsedJob> MakeSimResetJob();
std::unique_ptr<ParsedJob> MakeSimStatusJob();
std::unique_ptr<ParsedJob> MakeSimFaultJob();

// history, verify, pattern: the wall's calibrations, and the wall checked
// by an outside instrument (VerifyJobs.cpp)
struct HistoryJob {
  using Options = NoOptions;
  using Plan = NoPlan;
  struct Result {
    std::string record;  // the record's file
    std::vector<CalibrationEntry> entries;
  };
  static Result Run(Session& session, const Options&, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct VerifyJob {
  struct Options {
    std::string measurements;  // the outside instrument's file
    std::string white;         // "x,y", "6500K" or "D65"; empty: the record's last target
    double luminance = 0;      // cd/m²; 0: the record's last target
    // ± %, Δu'v'; none: the record's last, or calibrate's defaults
    std::optional<double> luminanceTolerance;
    std::optional<double> deltaUvTolerance;
    double stepTolerance = 3.0;  // % between modules that touch
    int columns = 0;  // cabinets per row of the wall; 0: the kept layout
  };
  using Plan = NoPlan;
  struct Result {
    std::string measurements;
    int cabinets = 0;
    double targetX = 0, targetY = 0, targetLuminance = 0;
    std::string targetFrom;  // the calibration's date, or empty: given
    nlohmann::json figures;  // MeasuredFiguresJson
    bool pass = false;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Plan Check(const Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  // A wall out of tolerance fails the job (exit 5), its figures told.
  static void Judge(const Result& result);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

struct PatternJob {
  struct Options {
    std::string colour;  // white, red, green, blue, black, or off
  };
  using Plan = NoPlan;
  struct Result {
    std::string colour;
    std::optional<lumitrim::PatternLevels> levels;  // none: the picture again
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

}  // namespace wallctl
