/*
 * Forwards plain C calls to the one simulated wall of the process and keeps between calls what a C
 * caller cannot hold: the expected trace, the last returned text, the save dialog answer and the
 * image being built. Each of these is a function-local static, made on first use. A check runs
 * from wall_reset through the accesses under test, which the wall traces, and the wall_expect
 * calls, which append to the expected list, to wall_trace_mismatch, which compares the two. Images
 * take a separate path: begin, add writes, save. wall_reset clears the expected trace and the
 * dialog answer but leaves the image content alone.
 */
#include "bindings/wallcontrol/WallControl.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "calibration/Patterns.h"
#include "calibration/files/MeasurementFile.h"
#include "imagewriter/ImageWriter.h"
#include "platform/Clock.h"
#include "platform/SaveDialog.h"
#include "sim/Colorimeter.h"
#include "sim/SimulatedWall.h"
#include "sim/Trace.h"
#include "transport/BusMap.h"
#include "transport/Tavlink.h"

namespace {

// The low byte of a search result is the device index.
constexpr int kDeviceIndexMask = 0xFF;

sim::Trace& Expected() {
  static sim::Trace expected;
  return expected;
}

// Text handed out to the caller; kept until the next call that returns text.
const char* Hold(std::string text) {
  // One buffer serves both the trace text and the mismatch text, so a caller that needs both must
  // copy the first before asking for the second.
  static std::string held;
  held = std::move(text);
  return held.c_str();
}

// Subtracting from the size, rather than adding address and count, keeps a huge count from
// overflowing. An address past the end makes the right side negative, so even a count of 0 fails
// there, while address equal to the size with count 0 passes.
bool IsEepromSpan(int address, int count) {
  return address >= 0 && count >= 0 && count <= transport::kEepromSize - address;
}

bool IsCabinet(int cabinet) { return cabinet >= 0 && cabinet < sim::TheWall().cabinetCount(); }

std::optional<std::string>& DialogAnswer() {
  static std::optional<std::string> answer;
  return answer;
}

std::optional<std::string> AnswerDialog(const platform::SaveDialogOptions&, void*) { return DialogAnswer(); }

imagewriter::ImageContent& Image() {
  static imagewriter::ImageContent content;
  return content;
}

}  // namespace

void wall_use_virtual_time(int on) { platform::SetVirtualTime(on != 0); }

void wall_reset(int cabinetCount, int bridgeAttached) {
  platform::SetVirtualTime(true);
  sim::WallSettings settings;
  settings.cabinetCount = cabinetCount;
  settings.bridgeAttached = bridgeAttached != 0;
  sim::TheWall().reset(settings);
  if (settings.bridgeAttached) {
    // The inner call searches and the outer one opens the index found: a search result of 0x0103
    // would open device 3.
    EnumerateSMSCUSB2IIC(EnumerateSMSCUSB2IIC(transport::kSearchBridges) & kDeviceIndexMask);
  }
  // Must follow the search and open above, or their accesses would head every trace compared
  // later.
  sim::TheWall().clearTrace();
  Expected().clear();
  wall_answer_save_dialog(nullptr);
}

int wall_open_device() { return sim::TheWall().openDevice(); }

long long wall_virtual_elapsed() { return platform::VirtualElapsed(); }

void wall_clear_trace() { sim::TheWall().clearTrace(); }

int wall_trace_length() { return static_cast<int>(sim::TheWall().trace().size()); }

const char* wall_trace_text() { return Hold(sim::Format(sim::TheWall().trace())); }

void wall_expect_clear() { Expected().clear(); }
void wall_expect_search(int result) { Expected().push_back(sim::Search(result)); }
void wall_expect_open(int index) { Expected().push_back(sim::Open(index)); }
void wall_expect_close(int index) { Expected().push_back(sim::Close(index)); }
void wall_expect_write(int bus, int reg, int value) { Expected().push_back(sim::Write(bus, reg, value)); }
void wall_expect_read(int bus, int reg, int value) { Expected().push_back(sim::Read(bus, reg, value)); }
void wall_expect_wait(int milliseconds) { Expected().push_back(sim::Wait(milliseconds)); }

void wall_expect_write_block(int bus, int start, const int* words, int count) {
  // The words are copied, so the caller may free them at once. A negative count becomes an empty
  // block instead of a reversed range.
  Expected().push_back(sim::WriteBlock(bus, start, std::vector<int>(words, words + std::max(count, 0))));
}

const char* wall_trace_mismatch() {
  const sim::Trace& expected = Expected();
  const sim::Trace& actual = sim::TheWall().trace();
  if (expected == actual) return Hold("");
  // Given both ends, the comparison stops at the shorter list. The position counts from 0: with 5
  // accesses expected and only the first 3 made, the traces part at access 3.
  const auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  return Hold("traces part at access " + std::to_string(parted.first - expected.begin()) + " (expected " +
              std::to_string(expected.size()) + ", got " + std::to_string(actual.size()) + ")\n--- expected\n" +
              sim::Format(expected) + "--- actual\n" + sim::Format(actual));
}

int wall_register(int cabinet, int reg) {
  if (!IsCabinet(cabinet)) return -1;
  return sim::TheWall().cabinet(cabinet).reg(reg);
}

void wall_set_register(int cabinet, int reg, int value) {
  if (!IsCabinet(cabinet)) return;
  // Only the low 16 bits are kept: 0x12345 is stored as 0x2345, and -1 as 0xFFFF.
  sim::TheWall().cabinet(cabinet).setReg(reg, static_cast<std::uint16_t>(value));
}

void wall_write_eeprom(int address, const unsigned char* bytes, int count) {
  if (!IsEepromSpan(address, count)) return;
  std::copy_n(bytes, count, sim::TheWall().eeprom().begin() + address);
}

void wall_read_eeprom(int address, unsigned char* bytes, int count) {
  if (!IsEepromSpan(address, count)) return;
  std::copy_n(sim::TheWall().eeprom().begin() + address, count, bytes);
}

void wall_emitted(int cabinet, int module, double red, double green, double blue, double* xyz) {
  // On a refusal `xyz` keeps its old contents, and the caller gets no other sign of it.
  if (!IsCabinet(cabinet) || module < 0 || module >= sim::kModulesPerCabinet || xyz == nullptr) return;
  const sim::Xyz light = sim::TheWall().emitted(cabinet, module, {red, green, blue});
  xyz[0] = light.X;
  xyz[1] = light.Y;
  xyz[2] = light.Z;
}

int wall_measure(const char* path, int cabinets, double noise, unsigned long long seed) {
  // Written as !(noise >= 0) so that NaN is refused along with negative values.
  if (path == nullptr || cabinets < 1 || cabinets > sim::TheWall().cabinetCount() || !(noise >= 0)) return 0;
  const sim::InstrumentNoise defaults;
  const sim::InstrumentNoise instrument{seed, defaults.luminanceSigma * noise, defaults.chromaSigma * noise};
  // The simulated wall keeps its own drive and XYZ types.
  std::vector<sim::Drive> drives;
  // Drives are in kPatterns order, which lets the loop below pair reading p with pattern p.
  for (const calibration::Pattern& p : calibration::kPatterns) drives.push_back({p.drive.red, p.drive.green, p.drive.blue});
  measurements::Measurements measured;
  measured.wall.cabinetCount = cabinets;
  int index = 0;
  for (const sim::PatternReadings& r : sim::MeasureWall(sim::TheWall(), cabinets, drives, instrument)) {
    measurements::ModuleMeasurement& m = measured.modules.emplace_back();
    // The readings run module by module within each cabinet, so index kModulesPerCabinet is module
    // 0 of cabinet 1.
    m.id = {index / sim::kModulesPerCabinet, index % sim::kModulesPerCabinet};
    const sim::Gains shown = sim::TheWall().cabinet(m.id.cabinet).shownGains(m.id.module);
    m.takenAt = calibration::Gains{shown.red, shown.green, shown.blue};
    for (std::size_t p = 0; p < calibration::kPatterns.size(); ++p) {
      m.readings.*calibration::kPatterns[p].reading = {r[p].X, r[p].Y, r[p].Z};
    }
    ++index;
  }
  // An empty result from the writer means success.
  return measurements::WriteMeasurementCsv(path, measured).empty() ? 1 : 0;
}

void wall_answer_save_dialog(const char* path) {
  DialogAnswer() = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
  platform::SetSaveDialogHandler(AnswerDialog, nullptr);
}

void wall_image_begin(const char* version, int gammaSets, int modes, int writesPerMode) {
  imagewriter::ExampleShape shape;
  shape.version = version != nullptr ? version : "";
  shape.gammaSets = gammaSets;
  shape.modes = modes;
  shape.writesPerMode = writesPerMode;
  // Replaces the whole content, so writes added before this call are gone.
  Image() = imagewriter::ExampleContent(shape);
}

void wall_image_add_write(int mode, int reg, int value) {
  auto& modes = Image().modes;
  // A mode outside the content, or content without modes, drops the write silently.
  if (!modes || mode < 0 || mode >= static_cast<int>(modes->size())) return;
  (*modes)[static_cast<size_t>(mode)].writes.push_back(
      {static_cast<std::uint16_t>(reg), static_cast<std::uint16_t>(value)});
}

int wall_image_save(const char* path) {
  const imagewriter::BuildResult built = imagewriter::BuildImage(Image());
  // Checked before the file is opened, because opening truncates: content that cannot be built
  // leaves an earlier file at the path intact.
  if (!built.image || path == nullptr) return 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const auto& bytes = built.image->bytes;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file.good() ? 1 : 0;
}
