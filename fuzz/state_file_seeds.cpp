// Writes the state file fuzzer's seed corpus into the folder given: small
// walls that use every kind of line, a version 1 file and one with its
// counters at the top of their range.
#include <climits>
#include <fstream>
#include <string>

#include "fuzz/SeedMain.h"
#include "sim/CabinetRegisters.h"
#include "sim/SimulatedWall.h"
#include "transport/BusMap.h"

namespace {

namespace reg = sim::reg;

// A folder that cannot be opened leaves the stream failed, so the write does nothing and the
// result is false. Binary mode keeps each newline a single byte on every platform.
bool WriteSeed(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Sends the value's low 16 bits high byte first, so 0x4142 goes out as 0x41, 0x42; higher bits are
// dropped.
void Write(sim::Wall& wall, int id, int number, int value) {
  const unsigned char data[transport::kWordBytes] = {static_cast<unsigned char>(value >> 8),
                                                     static_cast<unsigned char>(value)};
  wall.setFpga(transport::BusAddressOfSlave(transport::SlaveOfCabinet(id)), number, data, transport::kWordBytes);
}

// Two cabinets: gains stored and shown, a preview, a record, a gamma table,
// EEPROM rows, a silent cabinet and every other fault.
std::string BusyWall() {
  sim::Wall wall;
  wall.reset({.cabinetCount = 2, .light = {.seed = 17}});
  wall.enumerate(0);
  wall.cabinet(0).setModuleGains(3, {10, 20, 30});
  // Opens the flash page with no close after it, so the state text is taken from a cabinet whose
  // last flash command was an open.
  for (int value : {sim::flash::Open, sim::flash::Idle}) Write(wall, 0, reg::FlashCommand, value);
  Write(wall, 0, reg::SerialWrite0, 0x4142);
  // Starting from 0 guarantees a rising edge at 1, and the strobe is left low.
  for (int value : {0, 1, 0}) Write(wall, 0, reg::RecordStoreStrobe, value);
  for (int value : {0, 1}) Write(wall, 0, reg::ApplyChanges, value);
  Write(wall, 0, reg::Matrix4, 0x0F0F);
  Write(wall, 1, reg::DeviceGammaSelect, 1);
  Write(wall, 1, reg::LutLoadSelect, 16);
  const int words[] = {7, 8, 9};
  wall.setFpgaWords(transport::BusAddressOfSlave(transport::SlaveOfCabinet(1)), reg::DeviceGammaGreen, words, 3);
  wall.eeprom()[0x40] = 0x12;
  wall.eeprom()[0x1FFFF] = 0;
  // Comes after cabinet 1's register writes, so none of them is addressed to a cabinet already
  // marked absent.
  wall.setCabinetPresent(1, false);
  wall.injectEepromReadFault(0x1FFF0, 0x01);
  wall.injectEepromLostWrite(0x100);
  wall.injectGammaLoss(2, 3);
  wall.injectEepromNoise(5, 0.01);
  return wall.stateText();
}

std::string CountersAtTheTop() {
  sim::Wall wall;
  wall.reset({.cabinetCount = 1});
  std::string text = wall.stateText();
  const std::string fresh = "cabinet 0 1 0 0 0 0 0 0 0 -1";
  const std::string top = std::to_string(INT_MAX);
  // The search text must match the cabinet line of a fresh wall exactly. Otherwise find returns
  // npos and replace throws std::out_of_range, so a change to that line's format has to be
  // repeated here.
  text.replace(text.find(fresh), fresh.size(), "cabinet 0 1 1 2 " + top + " " + top + " " + top + " " + top + " 1 4095");
  return text;
}

// Fixed text, not taken from stateText, so it stays the same when the current format changes.
constexpr char kVersionOne[] =
    "tavlink-wall 1\n"
    "wall 1 1 0\n"
    "cabinet 0 1 0 0 3 12 1 0\n"
    "reg 19 1\n"
    "page 0 0081 0081 0081 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF\n"
    "shown 65535 0081 0081 0081 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF\n"
    "eeprom 00020 00FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
    "end\n";

}  // namespace

int main(int argc, char** argv) {
  return SeedMain(argc, argv, [](const std::string& folder) {
    sim::Wall empty;
    empty.reset({.cabinetCount = 0});
    bool ok = WriteSeed(folder, "empty", empty.stateText());
    // The call stands left of && so that this seed is written even when an earlier one failed; one
    // failure still makes the final result false.
    ok = WriteSeed(folder, "busy", BusyWall()) && ok;
    ok = WriteSeed(folder, "counters-at-the-top", CountersAtTheTop()) && ok;
    ok = WriteSeed(folder, "version-1", kVersionOne) && ok;
    return ok;
  });
}
