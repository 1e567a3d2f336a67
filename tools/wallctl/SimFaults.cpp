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

// Addresses count from 0, so the last one is one below the size.
constexpr int kMaxEepromAddress = transport::kEepromSize - 1;
constexpr int kMaxMask = 0xFF;
// A gamma upload is counted by the controller's LutCount register.
constexpr int kMaxGammaUploads = controller::kValueMask;
constexpr int kMaxGammaIndex = controller::kValueMask;

// The kind is both the subcommand's name and the key that Seed() compares. The callback runs
// during parsing and keeps a reference to args and the bare pointer to kind, so args must live
// until then and kind should be a string literal.
CLI::App* AddKind(CLI::App& job, JobArgs& args, const char* kind, const std::string& description) {
  CLI::App* sub = job.add_subcommand(kind, description);
  sub->callback([&args, kind] { args.fault.kind = kind; });
  return sub;
}

// A probability above 0 and at most 1.
CLI::Validator Chance() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod stops at the first character it cannot use, so "0.5x" fails on the end test. The
        // range is written as a negated condition because comparisons with NaN are false, which
        // makes "nan" fail as well; 0 is refused and 1 accepted.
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
  // The two single faults start as null, so their keys are present even when unset, and
  // TellSimFault can test them without looking for the key first.
  nlohmann::json json = {{"eepromReadFaults", reads},
                         {"eepromLostWrites", faults.eepromLostWrites},
                         {"silentCabinets", faults.silentCabinets},
                         {"gammaLoss", nullptr},
                         {"eepromNoise", nullptr}};
  // The number of uploads decides whether the fault is set; with 0 the index has no meaning and is
  // left out.
  if (faults.gammaLossUploads > 0) {
    json["gammaLoss"] = {{"uploads", faults.gammaLossUploads}, {"index", faults.gammaLossIndex}};
  }
  if (faults.eepromNoise > 0) {
    json["eepromNoise"] = {{"seed", faults.eepromNoiseSeed}, {"probability", faults.eepromNoise}};
  }
  return json;
}

// The kind "list" matches no branch, so it leaves the wall as loaded.
void Seed(sim::Wall& wall, const SimFault& fault) {
  if (fault.kind == "clear") {
    wall.clearFaults();
  } else if (fault.kind == "eeprom-read") {
    // The argument range of 1 to 0xFF means the cast to one byte loses nothing.
    wall.injectEepromReadFault(fault.address, static_cast<std::uint8_t>(fault.mask));
  } else if (fault.kind == "eeprom-lost-write") {
    wall.injectEepromLostWrite(fault.address);
  } else if (fault.kind == "gamma-loss") {
    wall.injectGammaLoss(fault.uploads, fault.index);
  } else if (fault.kind == "eeprom-noise") {
    wall.injectEepromNoise(fault.seed, fault.probability);
  } else if (fault.kind == "silent") {
    // The argument check knows only the simulator's upper limit; the size of this wall is known
    // once its state is loaded. With 6 cabinets, ID 6 is refused with "0 to 5", and since the
    // throw comes before the save, the state file stays unchanged.
    if (fault.cabinet >= wall.cabinetCount()) {
      throw JobError(ExitCode::Usage, "the simulated wall has cabinets 0 to " + std::to_string(wall.cabinetCount() - 1));
    }
    wall.setCabinetPresent(fault.cabinet, false);
  }
}

}  // namespace

void SimFaultArguments(CLI::App& job, JobArgs& args) {
  // Exactly one kind must be given. This is also why two kinds can share the address field without
  // overwriting each other's value.
  job.require_subcommand(1);
  SimFault& fault = args.fault;
  AddKind(job, args, "list", "List the faults set");
  AddKind(job, args, "clear", "Clear every fault: every cabinet answers again");
  CLI::App* read = AddKind(job, args, "eeprom-read", "A read of this EEPROM byte returns it with the mask's bits flipped");
  AddNumber(read, "address", fault.address, 0, kMaxEepromAddress, "EEPROM byte address", true);
  // The mask starts at 1 because a mask of 0 would flip no bit.
  AddNumber(read, "mask", fault.mask, 1, kMaxMask, "bits to flip", true);
  CLI::App* lost = AddKind(job, args, "eeprom-lost-write", "A write of this EEPROM byte reports nothing and does not land");
  AddNumber(lost, "address", fault.address, 0, kMaxEepromAddress, "EEPROM byte address", true);
  CLI::App* gamma = AddKind(job, args, "gamma-loss", "The next gamma uploads each lose one value");
  AddNumber(gamma, "uploads", fault.uploads, 1, kMaxGammaUploads, "number of uploads");
  // Set before the option is added, because an option the user leaves out does not touch its
  // variable. Entries count from 0, hence the minus one.
  fault.index = sim::kGammaEntries - 1;
  gamma->add_option("--index", fault.index, "the value they lose (default: the last of a table)")
      ->check(CLI::Range(0, kMaxGammaIndex));
  CLI::App* silent = AddKind(job, args, "silent", "A cabinet stops answering on the bus");
  AddNumber(silent, "cabinet", fault.cabinet, 0, sim::kMaxCabinets - 1, "cabinet ID");
  CLI::App* noise = AddKind(job, args, "eeprom-noise", "Every EEPROM byte read flips one bit with this chance, seeded");
  noise->add_option("seed", fault.seed, "seed of the flips")->required();
  noise->add_option("probability", fault.probability, "chance per byte read, above 0 and at most 1")
      ->required()
      ->check(Chance());
}

void RunSimFault(Session& session, const JobArgs& args, Result& result) {
  const std::string& file = session.options().wallFile;
  // Begin() must come first, as it replaces the wall's state with the one on file; a fault seeded
  // earlier would be lost.
  simulation::Begin(file, false);
  sim::Wall& wall = sim::TheWall();
  Seed(wall, args.fault);
  // Listing changes nothing and so saves nothing. Where no state file exists, this also keeps a
  // mere look at the faults from creating one.
  if (args.fault.kind != "list") simulation::End(file);
  result["stateFile"] = file;
  result["changed"] = args.fault.kind;
  // Taken from the wall after seeding, so faults from earlier runs are reported beside the new
  // one.
  result["faults"] = FaultsJson(wall.faults());
}

Lines TellSimFault(const Result& result) {
  const auto& faults = result["faults"];
  Lines lines;
  const std::string kind = result["changed"];
  if (kind == "clear") lines.push_back("every fault cleared");
  else if (kind != "list") lines.push_back("fault " + kind + " set in " + result["stateFile"].get<std::string>());
  for (const auto& read : faults["eepromReadFaults"]) {
    // Address 256 with mask 15 reads "byte 0x00100 reads with bits 0x0F flipped".
    lines.push_back(Line("eeprom-read: byte ", Hex(read["address"], kAddressDigits), " reads with bits ",
                         Hex(read["mask"], kMaskDigits), " flipped"));
  }
  for (const auto& address : faults["eepromLostWrites"]) {
    lines.push_back(Line("eeprom-lost-write: byte ", Hex(address, kAddressDigits), " does not land"));
  }
  if (!faults["gammaLoss"].is_null()) {
    lines.push_back(Line("gamma-loss: the next ", faults["gammaLoss"]["uploads"], " uploads lose value ",
                         faults["gammaLoss"]["index"]));
  }
  if (!faults["eepromNoise"].is_null()) {
    // As a double the chance is printed with the stream's default of six significant digits, not
    // with JSON's full precision.
    lines.push_back(Line("eeprom-noise: seed ", faults["eepromNoise"]["seed"], ", chance ",
                         faults["eepromNoise"]["probability"].get<double>(), " per byte read"));
  }
  // Ranges() joins only ascending neighbours, so the IDs must arrive in order for 3, 4, 5 to read
  // "3-5".
  const auto silent = faults["silentCabinets"].get<std::vector<int>>();
  if (!silent.empty()) lines.push_back("silent: cabinets " + Ranges(silent));
  // Reached with no lines only for "list" on a wall without faults, since the other kinds have
  // added a line of their own.
  if (lines.empty()) lines.push_back("no faults set");
  return lines;
}

}  // namespace wallctl
