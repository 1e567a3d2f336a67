// "sim fault": the simulated wall's seeded faults from the command line, so
// that every failure path can be rehearsed before it is met on a real wall.
// The faults stay in the state file until cleared.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "controller/Registers.h"
#include "sim/SimulatedWall.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/Simulation.h"

namespace wallctl {
namespace {

// Addresses count from 0 and the range checks include both ends, so the last byte is the size less
// one.
constexpr int kMaxEepromAddress = transport::kEepromSize - 1;
constexpr int kMaxMask = 0xFF;
// A gamma upload is counted by the controller's LutCount register.
constexpr int kMaxGammaUploads = controller::kValueMask;
constexpr int kMaxGammaIndex = controller::kValueMask;

// A seeded fault of the simulated wall.
struct SimFault {
  // Written by the callback of the subcommand given, and compared as text in Seed, Run and Told: a
  // new kind needs its branch in Seed too, or it would be reported as set without changing the
  // wall.
  std::string kind;  // list, clear, eeprom-read, eeprom-lost-write, gamma-loss, silent, eeprom-noise
  // Shared by eeprom-read and eeprom-lost-write, which cannot both be given in one run.
  int address = 0;   // EEPROM byte
  int mask = 0;      // bits a read of it flips
  int uploads = 0;   // gamma uploads to lose a value
  int index = 0;     // the value they lose
  int cabinet = 0;   // a cabinet that stops answering
  unsigned seed = 0;
  double probability = 0;  // a read byte's chance of one flipped bit
};

// Adds one subcommand whose callback records its name in the fault; the caller hangs the kind's
// own options on the App returned.
CLI::App* AddKind(CLI::App& job, SimFault& fault, const char* kind, const std::string& description) {
  CLI::App* sub = job.add_subcommand(kind, description);
  // The callback runs during parsing, after this function has returned. It holds a reference to
  // the fault and the bare pointer `kind`, so both must still exist then; the callers pass string
  // literals.
  sub->callback([&fault, kind] { fault.kind = kind; });
  return sub;
}

// A probability above 0 and at most 1.
CLI::Validator Chance() {
  // The validator's function returns an empty string to accept the text and a message to refuse
  // it; the last argument is the range shown in the help.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "0.5x" leaves end at the x and is
        // refused. The range is tested in the negative because nan compares false with everything:
        // written this way, nan is refused too.
        if (text.empty() || *end != '\0' || !(value > 0 && value <= 1)) {
          return "'" + text + "' is not a chance above 0 and at most 1";
        }
        return {};
      },
      "0 < P <= 1");
}

// "0x0F", "0x00100": as wide as the value's field.
std::string Hex(int value, int digits) {
  char text[16];
  // The width comes from `digits` and is a minimum: 256 with 5 digits gives 0x00100.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

constexpr int kAddressDigits = 5;
constexpr int kMaskDigits = 2;

nlohmann::json FaultsJson(const sim::Faults& faults) {
  nlohmann::json reads = nlohmann::json::array();
  for (const sim::EepromReadFault& fault : faults.eepromReadFaults) {
    reads.push_back({{"address", fault.address}, {"mask", fault.mask}});
  }
  // Every key is present whatever is set: lists may be empty, and the two single faults are null
  // until set, so a script need not test for missing keys.
  nlohmann::json json = {{"eepromReadFaults", reads},
                         {"eepromLostWrites", faults.eepromLostWrites},
                         {"silentCabinets", faults.silentCabinets},
                         {"gammaLoss", nullptr},
                         {"eepromNoise", nullptr}};
  // An upload count above 0 is what marks this fault as set; the index alone says nothing, since 0
  // is a valid one.
  if (faults.gammaLossUploads > 0) {
    json["gammaLoss"] = {{"uploads", faults.gammaLossUploads}, {"index", faults.gammaLossIndex}};
  }
  if (faults.eepromNoise > 0) {
    json["eepromNoise"] = {{"seed", faults.eepromNoiseSeed}, {"probability", faults.eepromNoise}};
  }
  return json;
}

// Applies the one change asked for to the wall in memory; saving it is left to Run. "list" matches
// no branch and so leaves the wall as it was.
void Seed(sim::Wall& wall, const SimFault& fault) {
  if (fault.kind == "clear") {
    wall.clearFaults();
  } else if (fault.kind == "eeprom-read") {
    // The cast loses nothing, as Arguments holds the mask to 1 to 0xFF.
    wall.injectEepromReadFault(fault.address, static_cast<std::uint8_t>(fault.mask));
  } else if (fault.kind == "eeprom-lost-write") {
    wall.injectEepromLostWrite(fault.address);
  } else if (fault.kind == "gamma-loss") {
    wall.injectGammaLoss(fault.uploads, fault.index);
  } else if (fault.kind == "eeprom-noise") {
    wall.injectEepromNoise(fault.seed, fault.probability);
  } else if (fault.kind == "silent") {
    // Checked here and not with the arguments, because the wall's size is known only once Begin
    // has loaded it. On a wall of 8 cabinets ID 8 passes the parser's limit but is refused here,
    // before Run saves anything.
    if (fault.cabinet >= wall.cabinetCount()) {
      throw JobError(ExitCode::Usage, "the simulated wall has cabinets 0 to " + std::to_string(wall.cabinetCount() - 1));
    }
    wall.setCabinetPresent(fault.cabinet, false);
  }
}

struct SimFaultJob {
  using Options = SimFault;
  using Plan = NoPlan;
  // All that Json and Told need, so that neither goes back to the wall.
  struct Result {
    std::string stateFile;
    std::string changed;  // the kind of fault set, or list or clear
    sim::Faults faults;   // every fault set after the change
  };
  static void Arguments(CLI::App& job, Options& fault);
  static Result Run(Session& session, const Options& fault, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

void SimFaultJob::Arguments(CLI::App& job, Options& fault) {
  // Exactly one kind per run, which is why one SimFault can hold the options of them all.
  job.require_subcommand(1);
  AddKind(job, fault, "list", "List the faults set");
  AddKind(job, fault, "clear", "Clear every fault: every cabinet answers again");
  CLI::App* read = AddKind(job, fault, "eeprom-read", "A read of this EEPROM byte returns it with the mask's bits flipped");
  AddNumber(read, "address", fault.address, 0, kMaxEepromAddress, "EEPROM byte address", true);
  AddNumber(read, "mask", fault.mask, 1, kMaxMask, "bits to flip", true);
  CLI::App* lost = AddKind(job, fault, "eeprom-lost-write", "A write of this EEPROM byte reports nothing and does not land");
  AddNumber(lost, "address", fault.address, 0, kMaxEepromAddress, "EEPROM byte address", true);
  CLI::App* gamma = AddKind(job, fault, "gamma-loss", "The next gamma uploads each lose one value");
  AddNumber(gamma, "uploads", fault.uploads, 1, kMaxGammaUploads, "number of uploads");
  // Set before parsing, so it stands when --index is not given. The other kinds never read it.
  fault.index = sim::kGammaEntries - 1;
  gamma->add_option("--index", fault.index, "the value they lose (default: the last of a table)")
      ->check(InRange(0, kMaxGammaIndex));
  CLI::App* silent = AddKind(job, fault, "silent", "A cabinet stops answering on the bus");
  // The limit is the largest wall there can be; Seed checks against the actual one.
  AddNumber(silent, "cabinet", fault.cabinet, 0, sim::kMaxCabinets - 1, "cabinet ID");
  CLI::App* noise = AddKind(job, fault, "eeprom-noise", "Every EEPROM byte read flips one bit with this chance, seeded");
  noise->add_option("seed", fault.seed, "seed of the flips")->required();
  noise->add_option("probability", fault.probability, "chance per byte read, above 0 and at most 1")
      ->required()
      ->check(Chance());
}

SimFaultJob::Result SimFaultJob::Run(Session& session, const Options& fault, const Plan&) {
  const std::string& file = session.options().wallFile;
  // Loads the saved wall with the faults it already has, so a new fault adds to them; without a
  // state file the fault goes into a new wall. The trace stays off.
  simulation::Begin(file, false);
  sim::Wall& wall = sim::TheWall();
  Seed(wall, fault);
  // Saved only after Seed has succeeded, so a refused cabinet leaves the file untouched. Listing
  // does not save, and so does not create a state file where there was none.
  if (fault.kind != "list") simulation::End(file);
  return {file, fault.kind, wall.faults()};
}

nlohmann::json SimFaultJob::Json(const Result& result) {
  return {{"stateFile", result.stateFile}, {"changed", result.changed}, {"faults", FaultsJson(result.faults)}};
}

Lines SimFaultJob::Told(const Result& result) {
  const sim::Faults& faults = result.faults;
  Lines lines;
  const std::string& kind = result.changed;
  // The change comes first, then every fault that now stands, including those from earlier runs.
  if (kind == "clear") lines.push_back("every fault cleared");
  else if (kind != "list") lines.push_back("fault " + kind + " set in " + result.stateFile);
  for (const sim::EepromReadFault& read : faults.eepromReadFaults) {
    lines.push_back(Line("eeprom-read: byte ", Hex(read.address, kAddressDigits), " reads with bits ",
                         Hex(read.mask, kMaskDigits), " flipped"));
  }
  for (const auto address : faults.eepromLostWrites) {
    lines.push_back(Line("eeprom-lost-write: byte ", Hex(address, kAddressDigits), " does not land"));
  }
  if (faults.gammaLossUploads > 0) {
    lines.push_back(Line("gamma-loss: the next ", faults.gammaLossUploads, " uploads lose value ",
                         faults.gammaLossIndex));
  }
  if (faults.eepromNoise > 0) {
    lines.push_back(Line("eeprom-noise: seed ", faults.eepromNoiseSeed, ", chance ", faults.eepromNoise,
                         " per byte read"));
  }
  // Ranges joins only ascending neighbours: 3, 4, 5, 9 reads "3-5, 9".
  if (!faults.silentCabinets.empty()) lines.push_back("silent: cabinets " + Ranges(faults.silentCabinets));
  // Reached by "list" alone, as the other kinds have already added a line about their change.
  if (lines.empty()) lines.push_back("no faults set");
  return lines;
}

}  // namespace

std::unique_ptr<ParsedJob> MakeSimFaultJob() { return MakeJob<SimFaultJob>(); }

}  // namespace wallctl
