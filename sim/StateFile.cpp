// The wall's state as a text file, so that a host keeps one virtual wall
// across runs. Line by line:
//
//   tavlink-wall 2
//   wall <cabinets> <bridge attached 0|1> <bridge index>
//   light <seed> <luminance sigma> <batch sigma> <chroma sigma> <white cd/m²>
//   bus <ms per transfer> <bus kHz> <busy cycles 0|1> <busy accesses>   optional
//   readings <readings a colorimeter has taken>        optional, not 0
//   cabinet <id> <present 0|1> <flash open 0|1> <flash armed 0|2|3>
//           <applies> <stores accepted> <stores rejected> <gamma uploads>
//           <previewing 0|1> <index the current gamma upload drops, -1: none>
//   primaries <module> <X Y Z of red> <X Y Z of green> <X Y Z of blue>
//                                        every module, 0 to 23
//   reg <number> <value>                 registers that are not 0, ascending
//   page <number> <13 words>             stored pages, ascending
//   shown <number> <13 words>            displayed pages, ascending
//   gamma device|target <select> <colour> <4096 words>    tables not all 0
//   eeprom <offset> <32 bytes>           rows not all erased, ascending
//   fault eeprom-read <offset> <mask>    ascending offsets
//   fault eeprom-lost <offset>           ascending offsets
//   fault gamma-loss <uploads> <index>
//   fault eeprom-noise <seed> <threshold of 2^32 draws> <draws made>
//   end
//
// Numbers are decimal; light settings and tristimulus values are the
// shortest text that reads back as the same double. A page's words (red,
// green, blue gain words, serial words 0..7, PC date, PC number) are four
// hex digits each, one space apart; gamma tables and EEPROM rows are
// unbroken hex digits, EEPROM offsets five hex digits and masks two. Each
// cabinet's lines follow its cabinet line, cabinets in order from 0; fault
// lines come in the order above, each kind at most once except the first
// two. Every number has its bounds: counters up to INT_MAX, page numbers up
// to 65535, indices within their tables. Anything else makes the file
// malformed, and the wall is left as it was.
//
// Files without a bus line (from before the bus was timed) load with the
// default bus timing, no busy cycles and no busy accesses; files without a
// readings line (from before the colorimeter counted) with none taken.
//
// Version 1 files (before the light model and the faults were kept) have no
// light, primaries or fault lines and end their cabinet lines after the
// gamma uploads; they load with the primaries drawn from the default light
// settings, and are saved as version 2.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Files.h"
#include "platform/NumberText.h"
#include "sim/CabinetRegisters.h"
#include "sim/WallImpl.h"
#include "transport/BusMap.h"

namespace sim {
namespace {

namespace key {
constexpr std::string_view Magic = "tavlink-wall";
constexpr std::string_view Wall = "wall";
constexpr std::string_view Light = "light";
constexpr std::string_view Bus = "bus";
constexpr std::string_view Readings = "readings";
constexpr std::string_view Cabinet = "cabinet";
constexpr std::string_view Primaries = "primaries";
constexpr std::string_view Register = "reg";
constexpr std::string_view Page = "page";
constexpr std::string_view Shown = "shown";
constexpr std::string_view Gamma = "gamma";
constexpr std::string_view DeviceGamma = "device";
constexpr std::string_view TargetGamma = "target";
constexpr std::string_view Eeprom = "eeprom";
constexpr std::string_view Fault = "fault";
constexpr std::string_view EepromRead = "eeprom-read";
constexpr std::string_view EepromLost = "eeprom-lost";
constexpr std::string_view GammaLoss = "gamma-loss";
constexpr std::string_view EepromNoise = "eeprom-noise";
constexpr std::string_view End = "end";
}  // namespace key

// Versions: 1 without light and faults, 2 the current one.
constexpr int kFirstVersion = 1;
constexpr int kLightVersion = 2;
constexpr int kVersion = kLightVersion;

constexpr std::size_t kMagicFields = 2;
constexpr std::size_t kWallFields = 4;
constexpr std::size_t kLightFields = 6;
constexpr std::size_t kBusFields = 5;
constexpr std::size_t kReadingsFields = 2;
constexpr std::size_t kFirstCabinetFields = 9;
constexpr std::size_t kCabinetFields = 11;
constexpr std::size_t kPrimariesFields = 2 + 3 * kColours;
constexpr std::size_t kRegisterFields = 3;
constexpr std::size_t kGammaFields = 5;
constexpr std::size_t kEepromFields = 3;
constexpr std::size_t kReadFaultFields = 4;
constexpr std::size_t kLostWriteFields = 3;
constexpr std::size_t kGammaLossFields = 4;
constexpr std::size_t kNoiseFields = 5;
constexpr int kEepromRowBytes = 32;
constexpr int kOffsetDigits = 5;
constexpr int kWordDigits = 4;
constexpr int kByteDigits = 2;
constexpr int kWordMax = 0xFFFF;
constexpr int kByteMax = 0xFF;
constexpr int kHex = 16;
constexpr int kNoDrop = -1;
constexpr int kLastEepromAddress = transport::kEepromSize - 1;

using Fields = std::vector<std::string_view>;

Fields Split(std::string_view line) {
  Fields fields;
  for (std::size_t start = 0;;) {
    const std::size_t space = line.find(' ', start);
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) return fields;
    start = space + 1;
  }
}

template <typename T>
bool Number(std::string_view text, T low, T high, T& value, int base = 10) {
  const std::optional<T> number = platform::ReadNumber<T>(text, base);
  if (!number || *number < low || *number > high) return false;
  value = *number;
  return true;
}

bool Real(std::string_view text, double low, double high, double& value) {
  const std::optional<double> number = platform::ReadNumber<double>(text);
  if (!number || !std::isfinite(*number) || *number < low || *number > high) return false;
  value = *number;
  return true;
}

bool Flag(std::string_view text, bool& value) {
  int number = 0;
  if (!Number(text, 0, 1, number)) return false;
  value = number != 0;
  return true;
}

// Unbroken hex digits, `digits` per value, exactly filling `values`.
template <typename T, std::size_t N>
bool HexValues(std::string_view text, int digits, std::span<T, N> values) {
  const auto width = static_cast<std::size_t>(digits);
  if (text.size() != width * values.size()) return false;
  const int high = digits == kByteDigits ? kByteMax : kWordMax;
  for (std::size_t i = 0; i < values.size(); ++i) {
    int value = 0;
    if (!Number(text.substr(i * width, width), 0, high, value, kHex)) return false;
    values[i] = static_cast<T>(value);
  }
  return true;
}

// An EEPROM offset: exactly five hex digits.
bool Offset(std::string_view text, int low, int high, int& value) {
  return text.size() == kOffsetDigits && Number(text, low, high, value, kHex);
}

void AppendHex(std::string& out, unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  out += text;
}

std::string Hex(unsigned value, int digits) {
  std::string text;
  AppendHex(text, value, digits);
  return text;
}

void AppendLine(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ' ';
    out += field;
    first = false;
  }
  out += '\n';
}

template <typename T>
std::string Decimal(T value) {
  return std::to_string(value);
}

// Positions of a page's fields among its words.
constexpr std::size_t kGainWordsAt = 0;
constexpr std::size_t kSerialWordsAt = kGainWordsAt + std::tuple_size_v<decltype(FlashPage::gainWords)>;
constexpr std::size_t kPcDateAt = kSerialWordsAt + std::tuple_size_v<decltype(FlashPage::serialWords)>;
constexpr std::size_t kPcNumberAt = kPcDateAt + 1;
constexpr std::size_t kPageWords = kPcNumberAt + 1;
constexpr std::size_t kPageFields = 2 + kPageWords;

using PageWordList = std::array<std::uint16_t, kPageWords>;

PageWordList PageWords(const FlashPage& page) {
  PageWordList words{};
  std::copy(page.gainWords.begin(), page.gainWords.end(), words.begin() + kGainWordsAt);
  std::copy(page.serialWords.begin(), page.serialWords.end(), words.begin() + kSerialWordsAt);
  words[kPcDateAt] = page.pcDate;
  words[kPcNumberAt] = page.pcNumber;
  return words;
}

FlashPage PageOf(const PageWordList& words) {
  FlashPage page;
  std::copy_n(words.begin() + kGainWordsAt, page.gainWords.size(), page.gainWords.begin());
  std::copy_n(words.begin() + kSerialWordsAt, page.serialWords.size(), page.serialWords.begin());
  page.pcDate = words[kPcDateAt];
  page.pcNumber = words[kPcNumberAt];
  return page;
}

// A primaries line's nine values, red X Y Z first.
std::array<double*, 3 * kColours> PrimaryValues(Primaries& p) {
  return {&p.red.X, &p.red.Y, &p.red.Z, &p.green.X, &p.green.Y, &p.green.Z, &p.blue.X, &p.blue.Y, &p.blue.Z};
}

// The FlashCommand value a cabinet may be waiting to complete.
bool IsArmedCommand(int value) { return value == flash::Idle || value == flash::Open || value == flash::Close; }

void AppendPages(std::string& out, std::string_view keyword, const std::map<int, FlashPage>& pages) {
  for (const auto& [number, page] : pages) {
    out += keyword;
    out += ' ';
    out += std::to_string(number);
    for (std::uint16_t word : PageWords(page)) {
      out += ' ';
      AppendHex(out, word, kWordDigits);
    }
    out += '\n';
  }
}

bool AllEqual(std::span<const std::uint8_t> bytes, std::uint8_t value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t byte) { return byte == value; });
}

}  // namespace

// The text goes out a cabinet at a time, so that a wall of many gamma tables
// never has its whole text in memory.
void Wall::Impl::WriteState(const Wall& wall, const std::function<void(std::string_view)>& put) {
  std::string out;
  AppendLine(out, {key::Magic, Decimal(kVersion)});
  const WallSettings& settings = wall.settings_;
  AppendLine(out, {key::Wall, Decimal(settings.cabinetCount), Decimal(settings.bridgeAttached ? 1 : 0),
                   Decimal(settings.bridgeIndex)});
  const LightSettings& light = settings.light;
  AppendLine(out, {key::Light, Decimal(light.seed), platform::ShortestText(light.luminanceSigma),
                   platform::ShortestText(light.batchSigma), platform::ShortestText(light.chromaSigma),
                   platform::ShortestText(light.whiteLuminance)});
  AppendLine(out, {key::Bus, platform::ShortestText(settings.bus.transferMs), Decimal(settings.bus.busKhz),
                   Decimal(settings.busyCycles ? 1 : 0), Decimal(wall.busyAccesses_)});
  if (wall.readingsTaken_ > 0) AppendLine(out, {key::Readings, Decimal(wall.readingsTaken_)});
  for (int id = 0; id < wall.cabinetCount(); ++id) {
    const Cabinet& cabinet = wall.cabinets_[static_cast<std::size_t>(id)];
    AppendLine(out, {key::Cabinet, Decimal(id), Decimal(cabinet.present_ ? 1 : 0), Decimal(cabinet.flashOpen_ ? 1 : 0),
                     Decimal(cabinet.flashArmed_), Decimal(cabinet.applyCount_), Decimal(cabinet.storesAccepted_),
                     Decimal(cabinet.storesRejected_), Decimal(cabinet.gammaUploads_),
                     Decimal(cabinet.previewing_ ? 1 : 0), Decimal(cabinet.gammaToLose_)});
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      out += key::Primaries;
      out += ' ';
      out += std::to_string(module);
      Primaries primaries = cabinet.primaries(module);
      for (const double* value : PrimaryValues(primaries)) {
        out += ' ';
        out += platform::ShortestText(*value);
      }
      out += '\n';
    }
    cabinet.registers_.forEachNonZero([&out](int number, std::uint16_t value) {
      AppendLine(out, {key::Register, Decimal(number), Decimal(value)});
    });
    AppendPages(out, key::Page, cabinet.pages_);
    AppendPages(out, key::Shown, cabinet.displayed_);
    for (const auto& [gammaKey, table] : cabinet.gamma_) {
      if (std::all_of(table.begin(), table.end(), [](std::uint16_t value) { return value == 0; })) continue;
      const bool device = gammaKey < GammaKey(false, 0, 0);
      const int inFamily = gammaKey - GammaKey(device, 0, 0);
      std::string words;
      for (std::uint16_t value : table) AppendHex(words, value, kWordDigits);
      AppendLine(out, {key::Gamma, device ? key::DeviceGamma : key::TargetGamma, Decimal(inFamily / kColours),
                       Decimal(inFamily % kColours), words});
    }
    put(out);
    out.clear();
  }
  const std::span<const std::uint8_t> eeprom(wall.eeprom_);
  for (int offset = 0; offset < transport::kEepromSize; offset += kEepromRowBytes) {
    const auto row = eeprom.subspan(static_cast<std::size_t>(offset), kEepromRowBytes);
    if (AllEqual(row, kErasedByte)) continue;
    std::string bytes;
    for (std::uint8_t byte : row) AppendHex(bytes, byte, kByteDigits);
    AppendLine(out, {key::Eeprom, Hex(static_cast<unsigned>(offset), kOffsetDigits), bytes});
  }
  const Impl& faults = *wall.faults_;
  for (const auto& [address, mask] : faults.readFaults) {
    AppendLine(out, {key::Fault, key::EepromRead, Hex(static_cast<unsigned>(address), kOffsetDigits),
                     Hex(mask, kByteDigits)});
  }
  for (const int address : faults.lostWrites) {
    AppendLine(out, {key::Fault, key::EepromLost, Hex(static_cast<unsigned>(address), kOffsetDigits)});
  }
  if (faults.gammaLossUploads > 0) {
    AppendLine(out, {key::Fault, key::GammaLoss, Decimal(faults.gammaLossUploads), Decimal(faults.gammaLossIndex)});
  }
  if (faults.noiseThreshold > 0) {
    AppendLine(out, {key::Fault, key::EepromNoise, Decimal(faults.noise.seed),
                     Decimal(faults.noiseThreshold), Decimal(faults.noise.draws)});
  }
  AppendLine(out, {key::End});
  put(out);
}

// Rebuilds a wall from the lines of a state file, refusing the first line
// that is out of place or out of range.
class Wall::Impl::StateReader {
 public:
  explicit StateReader(Wall& into) : wall_(into) {}

  // One line, without its line end; false once the file is malformed.
  bool feed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (stage_ == Stage::Done || !this->line(Split(line))) stage_ = Stage::Malformed;
    return stage_ != Stage::Malformed;
  }

  // Whether the lines fed make a whole state.
  bool complete() const { return stage_ == Stage::Done; }

 private:
  enum class Stage { Magic, Settings, Light, Bus, Readings, Cabinets, Eeprom, Faults, Done, Malformed };
  // Fault lines in their order; each kind after the one before it.
  enum class FaultKind { ReadFault, LostWrite, GammaLoss, Noise };

  bool line(const Fields& fields) {
    const std::string_view keyword = fields.front();
    switch (stage_) {
      case Stage::Magic:
        return magic(fields);
      case Stage::Settings:
        return keyword == key::Wall && settings(fields);
      case Stage::Light:
        return keyword == key::Light && light(fields);
      case Stage::Bus:
        stage_ = Stage::Readings;
        if (keyword == key::Bus) return bus(fields);
        return line(fields);
      case Stage::Readings:
        stage_ = Stage::Cabinets;
        if (keyword == key::Readings) return readings(fields);
        return line(fields);
      case Stage::Cabinets:
        if (keyword == key::Primaries) return cabinet_ != nullptr && primaries(fields);
        if (!cabinetPrimariesComplete()) return false;
        if (keyword == key::Cabinet) return cabinet(fields);
        if (keyword == key::Register) return cabinet_ != nullptr && registerValue(fields);
        if (keyword == key::Page) return cabinet_ != nullptr && page(fields, cabinet_->pages_, lastPage_);
        if (keyword == key::Shown) return cabinet_ != nullptr && page(fields, cabinet_->displayed_, lastShown_);
        if (keyword == key::Gamma) return cabinet_ != nullptr && gamma(fields);
        if (nextCabinet_ != wall_.cabinetCount()) return false;
        stage_ = Stage::Eeprom;
        return line(fields);
      case Stage::Eeprom:
        if (keyword == key::Eeprom) return eepromRow(fields);
        stage_ = Stage::Faults;
        return line(fields);
      case Stage::Faults:
        if (keyword == key::Fault) return version_ >= kLightVersion && fault(fields);
        stage_ = Stage::Done;
        return keyword == key::End && fields.size() == 1;
      case Stage::Done:
      case Stage::Malformed:
        break;
    }
    return false;
  }

  bool magic(const Fields& fields) {
    stage_ = Stage::Settings;
    return fields.size() == kMagicFields && fields[0] == key::Magic &&
           Number(fields[1], kFirstVersion, kVersion, version_);
  }

  bool settings(const Fields& fields) {
    if (fields.size() != kWallFields || !Number(fields[1], 0, kMaxCabinets, settings_.cabinetCount) ||
        !Flag(fields[2], settings_.bridgeAttached) ||
        !Number(fields[3], 0, transport::kNoBridge - 1, settings_.bridgeIndex)) {
      return false;
    }
    if (version_ >= kLightVersion) {
      stage_ = Stage::Light;
      return true;
    }
    ResetModel(wall_, settings_);
    DrawPrimaries(wall_);
    stage_ = Stage::Cabinets;
    return true;
  }

  bool light(const Fields& fields) {
    LightSettings& light = settings_.light;
    if (fields.size() != kLightFields ||
        !Number(fields[1], std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max(), light.seed) ||
        !Real(fields[2], 0, kMaxLuminanceSigma, light.luminanceSigma) ||
        !Real(fields[3], 0, kMaxBatchSigma, light.batchSigma) ||
        !Real(fields[4], 0, kMaxChromaSigma, light.chromaSigma) ||
        !Real(fields[5], kMinWhiteLuminance, kMaxWhiteLuminance, light.whiteLuminance)) {
      return false;
    }
    ResetModel(wall_, settings_);
    stage_ = Stage::Bus;
    return true;
  }

  bool bus(const Fields& fields) {
    BusTiming& timing = wall_.settings_.bus;
    return fields.size() == kBusFields && Real(fields[1], 0, kMaxTransferMs, timing.transferMs) &&
           Number(fields[2], kMinBusKhz, kMaxBusKhz, timing.busKhz) && Flag(fields[3], wall_.settings_.busyCycles) &&
           Number(fields[4], 0, INT_MAX, wall_.busyAccesses_);
  }

  bool readings(const Fields& fields) {
    return fields.size() == kReadingsFields &&
           Number(fields[1], std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max(), wall_.readingsTaken_);
  }

  bool cabinet(const Fields& fields) {
    const std::size_t expected = version_ >= kLightVersion ? kCabinetFields : kFirstCabinetFields;
    int id = 0;
    if (fields.size() != expected || !Number(fields[1], nextCabinet_, nextCabinet_, id) ||
        id >= wall_.cabinetCount()) {
      return false;
    }
    Cabinet& next = wall_.cabinets_[static_cast<std::size_t>(id)];
    next.registers_.clear();
    const bool counts = Number(fields[5], 0, INT_MAX, next.applyCount_) &&
                        Number(fields[6], 0, INT_MAX, next.storesAccepted_) &&
                        Number(fields[7], 0, INT_MAX, next.storesRejected_) &&
                        Number(fields[8], 0, INT_MAX, next.gammaUploads_);
    if (!Flag(fields[2], next.present_) || !Flag(fields[3], next.flashOpen_) ||
        !Number(fields[4], 0, static_cast<int>(flash::Close), next.flashArmed_) || !IsArmedCommand(next.flashArmed_) ||
        !counts) {
      return false;
    }
    if (version_ >= kLightVersion &&
        (!Flag(fields[9], next.previewing_) || !Number(fields[10], kNoDrop, kWordMax, next.gammaToLose_))) {
      return false;
    }
    cabinet_ = &next;
    ++nextCabinet_;
    nextModule_ = version_ >= kLightVersion ? 0 : kModulesPerCabinet;
    lastRegister_ = -1;
    lastPage_ = -1;
    lastShown_ = -1;
    lastGamma_ = -1;
    return true;
  }

  bool cabinetPrimariesComplete() const { return nextModule_ == kModulesPerCabinet; }

  bool primaries(const Fields& fields) {
    int module = 0;
    if (fields.size() != kPrimariesFields || cabinetPrimariesComplete() ||
        !Number(fields[1], nextModule_, nextModule_, module)) {
      return false;
    }
    Primaries read;
    const auto values = PrimaryValues(read);
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!Real(fields[2 + i], 0, kMaxTristimulus, *values[i])) return false;
    }
    cabinet_->setPrimaries(module, read);
    ++nextModule_;
    return true;
  }

  bool registerValue(const Fields& fields) {
    int number = 0;
    int value = 0;
    if (fields.size() != kRegisterFields || !Number(fields[1], lastRegister_ + 1, kRegisterCount - 1, number) ||
        !Number(fields[2], 0, kWordMax, value)) {
      return false;
    }
    cabinet_->registers_.set(number, static_cast<std::uint16_t>(value));
    lastRegister_ = number;
    return true;
  }

  // Page numbers ascend within 0 .. kPageCount - 1; `last` is -1 before the first.
  static bool page(const Fields& fields, std::map<int, FlashPage>& pages, int& last) {
    int number = 0;
    if (fields.size() != kPageFields || !Number(fields[1], last + 1, kPageCount - 1, number)) return false;
    PageWordList words{};
    for (std::size_t i = 0; i < kPageWords; ++i) {
      if (!HexValues(fields[2 + i], kWordDigits, std::span(&words[i], 1))) return false;
    }
    pages[number] = PageOf(words);
    last = number;
    return true;
  }

  bool gamma(const Fields& fields) {
    int select = 0;
    int colour = 0;
    if (fields.size() != kGammaFields || (fields[1] != key::DeviceGamma && fields[1] != key::TargetGamma) ||
        !Number(fields[2], 0, kGammaSelects - 1, select) || !Number(fields[3], 0, kColours - 1, colour)) {
      return false;
    }
    const int order = GammaKey(fields[1] == key::DeviceGamma, select, colour);
    if (order <= lastGamma_) return false;
    lastGamma_ = order;
    return HexValues(fields[4], kWordDigits, std::span(cabinet_->gamma_[order]));
  }

  bool eepromRow(const Fields& fields) {
    int offset = 0;
    if (fields.size() != kEepromFields ||
        !Offset(fields[1], nextRow_, transport::kEepromSize - kEepromRowBytes, offset) ||
        offset % kEepromRowBytes != 0) {
      return false;
    }
    nextRow_ = offset + kEepromRowBytes;
    return HexValues(fields[2], kByteDigits,
                     std::span(wall_.eeprom_).subspan(static_cast<std::size_t>(offset), kEepromRowBytes));
  }

  // Moves on to `kind`; a kind that came before it, or a second line of a
  // kind that appears once, is out of place.
  bool faultInOrder(FaultKind kind, bool repeats) {
    if (lastFault_ && (*lastFault_ > kind || (*lastFault_ == kind && !repeats))) return false;
    if (lastFault_ != kind) lastFaultAddress_ = -1;
    lastFault_ = kind;
    return true;
  }

  bool fault(const Fields& fields) {
    if (fields.size() < 2) return false;
    Impl& faults = *wall_.faults_;
    const std::string_view kind = fields[1];
    if (kind == key::EepromRead) {
      int address = 0;
      int mask = 0;
      if (fields.size() != kReadFaultFields || !faultInOrder(FaultKind::ReadFault, true) ||
          !Offset(fields[2], lastFaultAddress_ + 1, kLastEepromAddress, address) ||
          !Number(fields[3], 0, kByteMax, mask, kHex) || fields[3].size() != kByteDigits) {
        return false;
      }
      faults.readFaults[address] = static_cast<std::uint8_t>(mask);
      lastFaultAddress_ = address;
      return true;
    }
    if (kind == key::EepromLost) {
      int address = 0;
      if (fields.size() != kLostWriteFields || !faultInOrder(FaultKind::LostWrite, true) ||
          !Offset(fields[2], lastFaultAddress_ + 1, kLastEepromAddress, address)) {
        return false;
      }
      faults.lostWrites.insert(address);
      lastFaultAddress_ = address;
      return true;
    }
    if (kind == key::GammaLoss) {
      return fields.size() == kGammaLossFields && faultInOrder(FaultKind::GammaLoss, false) &&
             Number(fields[2], 1, INT_MAX, faults.gammaLossUploads) &&
             Number(fields[3], 0, kWordMax, faults.gammaLossIndex);
    }
    if (kind == key::EepromNoise) {
      return fields.size() == kNoiseFields && faultInOrder(FaultKind::Noise, false) &&
             Number(fields[2], std::uint64_t{0}, std::uint64_t{UINT_MAX}, faults.noise.seed) &&
             Number(fields[3], std::uint64_t{1}, kNoiseDraws, faults.noiseThreshold) &&
             Number(fields[4], std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max(), faults.noise.draws);
    }
    return false;
  }

  Wall& wall_;
  Stage stage_ = Stage::Magic;
  int version_ = 0;
  WallSettings settings_;
  Cabinet* cabinet_ = nullptr;
  int nextCabinet_ = 0;
  int nextModule_ = kModulesPerCabinet;
  int lastRegister_ = -1;
  int lastPage_ = -1;
  int lastShown_ = -1;
  int lastGamma_ = -1;
  int nextRow_ = 0;
  std::optional<FaultKind> lastFault_;
  int lastFaultAddress_ = -1;
};

std::string Wall::stateText() const {
  const std::lock_guard<std::mutex> lock(lock_.mutex);
  std::string text;
  Impl::WriteState(*this, [&text](std::string_view part) { text += part; });
  return text;
}

// Reads the lines that `next` gives (false at the end) into a wall of its
// own, and takes it over only when they make a whole state.
template <typename NextLine>
bool Wall::Impl::LoadLines(Wall& wall, NextLine next) {
  Wall loaded(Empty{});
  StateReader reader(loaded);
  for (std::string_view line; next(line);) {
    if (!reader.feed(line)) return false;
  }
  if (!reader.complete()) return false;
  const std::lock_guard<std::mutex> lock(wall.lock_.mutex);
  TakeLoaded(wall, loaded);
  return true;
}

bool Wall::loadStateText(std::string_view text) {
  return Impl::LoadLines(*this, [&text](std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t newline = text.find('\n');
    line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    return true;
  });
}

// Written beside the target and then moved over it, so that a failed save
// leaves the previous state file whole.
bool Wall::save(const std::string& path) const {
  platform::Replacement replacement;
  std::FILE* file = replacement.Open(path, "wb");
  if (file == nullptr) return false;
  {
    const std::lock_guard<std::mutex> lock(lock_.mutex);
    Impl::WriteState(*this, [file](std::string_view part) { std::fwrite(part.data(), 1, part.size(), file); });
  }
  return replacement.Commit();
}

bool Wall::load(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return false;
  std::string text;
  return Impl::LoadLines(*this, [&](std::string_view& line) {
    if (!std::getline(in, text)) return false;
    line = text;
    return true;
  });
}

}  // namespace sim
