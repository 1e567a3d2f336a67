/*
 * Holds the table of wallctl's jobs and turns it into the command line. AddJobs walks the rows,
 * makes a job object for each, lets it declare its arguments and leaves a callback that records
 * the job when parsing selects it. Nothing is run here: the caller parses, then takes the row and
 * job from the ChosenJob. NeedsWall and AsksFirst combine a row's fixed traits with the parsed
 * arguments, so they give a meaningful answer only after parsing.
 */
#include "tools/wallctl/JobTable.h"

#include <algorithm>
#include <map>

#include "platform/Files.h"
#include "tools/wallctl/CameraJobs.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Simulation.h"

namespace wallctl {
namespace {

using D = Destructive;
using R = Reach;

// A group named in kJobs must have its row here, because AddJobs takes the group's summary from
// the entry with the same name. The order of these rows does not set the order of the help; that
// follows kJobs.
const JobGroup kGroups[] = {
    {"display", "Switch display features of all cabinets on or off"},
    {"register", "Raw access to one FPGA register of a cabinet"},
    {"cabinet", "Colour gains of a whole cabinet (all its 24 modules)"},
    {"module", "Colour gains of a single module (0 to 23, row by row from the top left)"},
    {"serial", "A cabinet's serial number (up to 15 characters)"},
    {"pc", "A cabinet's PC record: year, month and number, as in 18DEC-S007"},
    {"eeprom", "The controller's EEPROM image (131,072 bytes)"},
    {"image", "EEPROM images in bin files"},
    {"picture", "Pictures of the wall"},
    {"sim", "The simulated wall behind the bridge"},
};

// clang-format off
const JobRow kJobs[] = {
  // group, name, summary,
  //   reach, destructive, make
  {"", "connect", "Open the USB-to-I2C bridge and check that the screen answers",
     R::Wall, D::No, MakeJob<ConnectJob>},
  {"", "status", "Bridge, screen, the cabinets that answer at their own address, and the EEPROM's version record",
     R::Wall, D::No, MakeJob<StatusJob>},
  {"display", "correction", "Show the picture with the stored colour correction applied",
     R::Wall, D::No, MakeJob<DisplaySwitchJob<DisplayFeature::Correction>>},
  {"display", "pixel", "Show the RGB pixel correction",
     R::Wall, D::No, MakeJob<DisplaySwitchJob<DisplayFeature::Pixel>>},
  {"display", "id", "Show each cabinet's ID on its screen",
     R::Wall, D::No, MakeJob<DisplaySwitchJob<DisplayFeature::Id>>},
  {"display", "apply", "Make cabinets show the values just stored: pulse ApplyChanges (0, then 1)",
     R::Wall, D::No, MakeJob<DisplayApplyJob>},
  {"register", "write", "Write a 16-bit value to a register",
     R::Wall, D::WhenAllCabinets, MakeJob<RegisterWriteJob>},
  {"register", "read", "Read a register of a cabinet that answers",
     R::Wall, D::No, MakeJob<RegisterReadJob>},
  {"cabinet", "set", "Store red, green and blue gains for every module of a cabinet and apply them",
     R::Wall, D::WhenAllCabinets, MakeJob<CabinetSetJob>},
  {"cabinet", "preview", "Put gains into a cabinet's live correction matrix only, to judge them on the screen",
     R::Wall, D::WhenAllCabinets, MakeJob<CabinetPreviewJob>},
  {"module", "set", "Store a module's red, green and blue gains; its neighbour keeps its own",
     R::Wall, D::WhenAllCabinets, MakeJob<ModuleSetJob>},
  {"module", "get", "Read a module's stored gains",
     R::Wall, D::No, MakeJob<ModuleGetJob>},
  {"", "backup", "Save the module gains of cabinets 0 to 95 to the backup file",
     R::Wall, D::No, MakeJob<BackupJob>},
  {"", "restore", "Make the module gains of cabinets 0 to 95 match a backup file, writing only the pages that differ",
     R::Wall, D::Yes, MakeJob<RestoreJob>},
  {"", "measure", "Measure every module's white, red, green and blue into a measurement file (simulated wall)",
     R::Wall, D::No, MakeJob<MeasureJob>},
  {"", "calibrate", "Measure, work out every module's gains, write the pages that change, measure again and report",
     R::Wall, D::UnlessDryRun, MakeJob<CalibrateJob>},
  {"", "extract", "Take every module's readings from an imaging colorimeter's pictures into a measurement file",
     R::Files, D::No, MakeJob<ExtractJob>},
  {"serial", "write", "Store a serial number",
     R::Wall, D::WhenAllCabinets, MakeJob<SerialWriteJob>},
  {"serial", "read", "Read a cabinet's serial number",
     R::Wall, D::No, MakeJob<SerialReadJob>},
  {"pc", "write", "Store a PC record, as text or as --year --month --number",
     R::Wall, D::WhenAllCabinets, MakeJob<PcWriteJob>},
  {"pc", "read", "Read a cabinet's PC record",
     R::Wall, D::No, MakeJob<PcReadJob>},
  {"eeprom", "read", "Read and parse the EEPROM image",
     R::Wall, D::No, MakeJob<EepromReadJob>},
  {"eeprom", "dump", "Read the EEPROM and keep it as EEPROM/<version>.bin, named in EEPROM.ini",
     R::Wall, D::No, MakeJob<EepromDumpJob>},
  {"eeprom", "write", "Write a bin image into the EEPROM and verify every block",
     R::Wall, D::Yes, MakeJob<EepromWriteJob>},
  {"eeprom", "version", "Check the version record the EEPROM holds",
     R::Wall, D::No, MakeJob<EepromVersionJob>},
  {"", "demo", "Switch the wall to a demo mode of a bin image: its register writes and gamma",
     R::Wall, D::No, MakeJob<DemoJob>},
  {"", "history", "The wall's calibrations, oldest first: date, target, tolerances, measurement file, backup, pages",
     R::Files, D::No, MakeJob<HistoryJob>},
  {"", "verify", "Judge the wall from an outside instrument's file against the target: exit 5 when out of tolerance",
     R::Wall, D::No, MakeJob<VerifyJob>},
  {"", "pattern", "Show one colour on the whole wall from the cabinets' pattern generator, for an outside instrument",
     R::Wall, D::No, MakeJob<PatternJob>},
  {"image", "inspect", "Show an image's header, version text, gamma sets and modes with their register writes",
     R::Files, D::No, MakeJob<ImageInspectJob>},
  {"image", "build", "Author a bin image from a JSON description",
     R::Files, D::No, MakeJob<ImageBuildJob>},
  {"image", "plot", "Draw an image's gamma curves as PNG and SVG",
     R::Files, D::No, MakeJob<ImagePlotJob>},
  {"", "layout", "The wall's cabinets per row, kept with the wall for every job that draws or measures its neighbours",
     R::Files, D::No, MakeJob<LayoutJob>},
  {"picture", "wall", "The wall as a PNG: cabinets in a grid, each cabinet's 4 x 6 modules coloured by their gains",
     R::WallUnlessBackupFile, D::No, MakeJob<PictureWallJob>},
  {"picture", "registration", "The module grid found in a picture folder, drawn over its white picture as a PNG",
     R::Files, D::No, MakeJob<PictureRegistrationJob>},
  {"sim", "reset", "Set up a new simulated wall in the state file: every cabinet erased, the EEPROM erased",
     R::StateFile, D::WhenWallSaved, MakeSimResetJob},
  {"sim", "status", "The simulated wall's cabinets, its bus timing and the transfers that met a busy device",
     R::StateFile, D::No, MakeSimStatusJob},
  {"sim", "fault", "Seed a fault of the simulated wall, list the faults set, or clear them",
     R::StateFile, D::No, MakeSimFaultJob},
};
// clang-format on

constexpr long long kHelpTimeThreshold = 1000;

// The help line: the summary and, for a job of more than a second on
// hardware, how long it takes at a hardware bridge's timing.
std::string HelpLine(const JobRow& row) {
  std::string help(row.summary);
  // A throwaway job is made just to ask for its budget, so the figures are those of default
  // options, before any argument is known. A job that gives no budget counts with default figures.
  // Together with AddJobs this calls make() twice for each job added.
  const HardwareFigures budget = row.make()->budget().value_or(HardwareFigures{});
  // The limit itself does not count: 1000 ms adds nothing, 1001 ms adds the time.
  if (HardwareMs(budget, {}) > kHelpTimeThreshold) help += " (about " + HardwareTime(budget, {}) + ")";
  return help;
}

}  // namespace

// The span views a static array, so rows may be kept by pointer for the whole run. It includes the
// state file rows even when the simulation is not built in and AddJobs leaves them off the command
// line.
std::span<const JobRow> JobTable() { return kJobs; }
std::span<const JobGroup> JobGroups() { return kGroups; }

std::string JobName(const JobRow& row) {
  // A job without a group is named alone, with no leading space: "backup", but "module get".
  return row.group.empty() ? std::string(row.name) : std::string(row.group) + " " + std::string(row.name);
}

bool NeedsWall(const JobRow& row, const ParsedJob& job) {
  switch (row.reach) {
    case Reach::Wall:
      return true;
    case Reach::WallUnlessBackupFile:
      // Decided by the parsed arguments: the same job needs the bridge on one run and only a file
      // on the next.
      return !job.readsFile();
    case Reach::Files:
    case Reach::StateFile:
      return false;
  }
  // Each Reach value returns above, so this is met only by a value outside the enum. The switch
  // has no default, which lets a compiler warn when a new value is not handled.
  return true;
}

// Tells whether this run would overwrite something that needs a confirmation. Only wallFile is
// used from the options; the yes option is not looked at, so a caller has to weigh it separately.
bool AsksFirst(const JobRow& row, const ParsedJob& job, const Options& options) {
  switch (row.destructive) {
    case Destructive::No:
      return false;
    case Destructive::Yes:
      return true;
    case Destructive::WhenAllCabinets:
      // "cabinet set" for cabinet 5 goes ahead without a question, while the same job for "all"
      // asks.
      return job.allCabinets();
    case Destructive::UnlessDryRun:
      return !job.dryRun();
    case Destructive::WhenWallSaved:
      // With no state file there is nothing to lose. The file system is looked at on each call, so
      // the answer changes once the file has been created.
      return platform::FileExists(options.wallFile);
  }
  // A value outside the enum asks, the cautious answer.
  return true;
}

// Fills `jobs` and registers a subcommand for each one. Both `jobs` and `chosen` must outlive
// parsing: the callbacks hold a reference to `chosen` and plain pointers to the jobs that `jobs`
// owns. Rows can be skipped, so an index into `jobs` need not match one into the table.
void AddJobs(CLI::App& app, std::vector<std::unique_ptr<ParsedJob>>& jobs, ChosenJob& chosen) {
  // The keys view the names in the static table, so they stay valid. The map only finds a group
  // again while rows are added; the groups themselves belong to the app.
  std::map<std::string_view, CLI::App*> groups;
  // A group comes onto the command line with its first job, in table order.
  const auto groupOf = [&](std::string_view name) {
    if (name.empty()) return &app;
    if (!groups.contains(name)) {
      const auto* group = std::find_if(std::begin(kGroups), std::end(kGroups),
                                       [name](const JobGroup& g) { return g.name == name; });
      groups[name] = AddGroup(app, std::string(name), std::string(group->summary));
    }
    return groups[name];
  };
  // Destroys jobs from an earlier filling, so a ChosenJob that pointed to one of them must not be
  // used any more.
  jobs.clear();
  for (const JobRow& row : kJobs) {
    // Must come before groupOf, which creates the group as a side effect. The rows of "sim" are
    // all state file rows, so without the simulation the group never appears, rather than standing
    // there empty and still demanding a subcommand.
    if (row.reach == Reach::StateFile && !simulation::Built()) continue;
    CLI::App* sub = groupOf(row.group)->add_subcommand(std::string(row.name), HelpLine(row));
    // The pointer is to the job itself, not to the vector's element, so it stays good when the
    // vector grows and moves its unique_ptrs.
    ParsedJob* job = jobs.emplace_back(row.make()).get();
    job->addArguments(*sub);
    // The job pointer is captured by value because the variable ends with this turn of the loop;
    // `row` refers to the static table and lasts. The callback hands over the same object that
    // declared the arguments, so the caller finds the parsed values in it.
    sub->callback([&chosen, &row, job] { chosen = {&row, job}; });
  }
}

}  // namespace wallctl
