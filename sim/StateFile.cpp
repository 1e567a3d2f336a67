// The wall's state as a text file, so that a host keeps one virtual wall
// across runs. Line by line:
//
//   tavlink-wall 1
//   wall <cabinets> <bridge attached 0|1> <bridge index>
//   cabinet <id> <present 0|1> <flash open 0|1> <flash armed 0|2|3>
//           <applies> <stores accepted> <stores rejected> <gamma uploads>
//   reg <number> <value>                 registers that are not 0, ascending
//   page <number> <13 words>             stored pages, ascending
//   shown <number> <13 words>            displayed pages, ascending
//   gamma device|target <select> <colour> <4096 words>    tables not all 0
//   eeprom <offset> <32 bytes>           rows not all erased, ascending
//   end
//
// Numbers are decimal. A page's words (red, green, blue gain words, serial
// words 0..7, PC date, PC number) are four hex digits each, one space apart;
// gamma tables and EEPROM rows are unbroken hex digits, the EEPROM offset
// five hex digits. Each cabinet's lines follow its cabinet line, cabinets in
// order from 0. Anything else makes the file malformed, and the wall is left
// as it was.

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

#include "platform/Files.h"
#include "sim/CabinetRegisters.h"
#include "sim/WallImpl.h"
#include "transport/BusMap.h"

namespace sim {
namespace {

namespace key {
constexpr std::string_view Magic = "tavlink-wall";
constexpr std::string_view Version = "1";
constexpr std::string_view Wall = "wall";
constexpr std::string_view Cabinet = "cabinet";
constexpr std::string_view Register = "reg";
constexpr std::string_view Page = "page";
constexpr std::string_view Shown = "shown";
constexpr std::string_view Gamma = "gamma";
constexpr std::string_view DeviceGamma = "device";
constexpr std::string_view TargetGamma = "target";
constexpr std::string_view Eeprom = "eeprom";
constexpr std::string_view End = "end";
}  // namespace key

constexpr std::size_t kWallFields = 4;
constexpr std::size_t kCabinetFields = 9;
constexpr std::size_t kRegisterFields = 3;
constexpr std::size_t kGammaFields = 5;
constexpr std::size_t kEepromFields = 3;
constexpr int kEepromRowBytes = 32;
constexpr int kOffsetDigits = 5;
constexpr int kWordDigits = 4;
constexpr int kByteDigits = 2;
constexpr int kWordMax = 0xFFFF;
constexpr int kByteMax = 0xFF;
constexpr int kHex = 16;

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

bool Number(std::string_view text, int low, int high, int& value, int base = 10) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  return error == std::errc{} && stop == end && !text.empty() && value >= low && value <= high;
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

void AppendHex(std::string& out, unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  out += text;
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

// Writes beside the target and then replaces it, so that a failed save
// leaves the previous state file whole.
bool WriteReplacing(const std::string& path, const std::string& text) {
  return platform::ReplaceWholeFile(path, text);
}

}  // namespace

std::string Wall::Impl::StateText(const Wall& wall) {
  std::string out;
  AppendLine(out, {key::Magic, key::Version});
  const WallSettings& settings = wall.settings_;
  AppendLine(out, {key::Wall, std::to_string(settings.cabinetCount), std::to_string(settings.bridgeAttached ? 1 : 0),
                   std::to_string(settings.bridgeIndex)});
  for (int id = 0; id < wall.cabinetCount(); ++id) {
    const Cabinet& cabinet = wall.cabinets_[static_cast<std::size_t>(id)];
    AppendLine(out, {key::Cabinet, std::to_string(id), std::to_string(cabinet.present_ ? 1 : 0),
                     std::to_string(cabinet.flashOpen_ ? 1 : 0), std::to_string(cabinet.flashArmed_),
                     std::to_string(cabinet.applyCount_), std::to_string(cabinet.storesAccepted_),
                     std::to_string(cabinet.storesRejected_), std::to_string(cabinet.gammaUploads_)});
    for (int number = 0; number < kRegisterCount; ++number) {
      const std::uint16_t value = cabinet.registers_[static_cast<std::size_t>(number)];
      if (value != 0) AppendLine(out, {key::Register, std::to_string(number), std::to_string(value)});
    }
    AppendPages(out, key::Page, cabinet.pages_);
    AppendPages(out, key::Shown, cabinet.displayed_);
    for (const bool device : {true, false}) {
      const auto& tables = device ? cabinet.deviceGamma_ : cabinet.targetGamma_;
      for (int select = 0; select < kGammaSelects; ++select) {
        for (int colour = 0; colour < kColours; ++colour) {
          const GammaTable& table = tables[static_cast<std::size_t>(select)][static_cast<std::size_t>(colour)];
          if (std::all_of(table.begin(), table.end(), [](std::uint16_t value) { return value == 0; })) continue;
          std::string words;
          for (std::uint16_t value : table) AppendHex(words, value, kWordDigits);
          AppendLine(out, {key::Gamma, device ? key::DeviceGamma : key::TargetGamma, std::to_string(select),
                           std::to_string(colour), words});
        }
      }
    }
  }
  const std::span<const std::uint8_t> eeprom(wall.eeprom_);
  for (int offset = 0; offset < transport::kEepromSize; offset += kEepromRowBytes) {
    const auto row = eeprom.subspan(static_cast<std::size_t>(offset), kEepromRowBytes);
    if (AllEqual(row, kErasedByte)) continue;
    std::string at;
    AppendHex(at, static_cast<unsigned>(offset), kOffsetDigits);
    std::string bytes;
    for (std::uint8_t byte : row) AppendHex(bytes, byte, kByteDigits);
    AppendLine(out, {key::Eeprom, at, bytes});
  }
  AppendLine(out, {key::End});
  return out;
}

// Rebuilds a wall from the lines of a state file, refusing the first line
// that is out of place or out of range.
class Wall::Impl::StateReader {
 public:
  explicit StateReader(Wall& into) : wall_(into) {}

  bool read(std::istream& in) {
    std::string text;
    while (std::getline(in, text)) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (stage_ == Stage::Done || !line(Split(text))) return false;
    }
    return stage_ == Stage::Done && !in.bad();
  }

 private:
  enum class Stage { Magic, Settings, Cabinets, Eeprom, Done };

  bool line(const Fields& fields) {
    const std::string_view keyword = fields.front();
    switch (stage_) {
      case Stage::Magic:
        return magic(fields);
      case Stage::Settings:
        return keyword == key::Wall && settings(fields);
      case Stage::Cabinets:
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
        stage_ = Stage::Done;
        return keyword == key::End && fields.size() == 1;
      case Stage::Done:
        break;
    }
    return false;
  }

  bool magic(const Fields& fields) {
    stage_ = Stage::Settings;
    return fields.size() == 2 && fields[0] == key::Magic && fields[1] == key::Version;
  }

  bool settings(const Fields& fields) {
    WallSettings settings;
    if (fields.size() != kWallFields || !Number(fields[1], 0, kMaxCabinets, settings.cabinetCount) ||
        !Flag(fields[2], settings.bridgeAttached) ||
        !Number(fields[3], 0, transport::kNoBridge - 1, settings.bridgeIndex)) {
      return false;
    }
    wall_.reset(settings);
    stage_ = Stage::Cabinets;
    return true;
  }

  bool cabinet(const Fields& fields) {
    int id = 0;
    if (fields.size() != kCabinetFields || !Number(fields[1], nextCabinet_, nextCabinet_, id) ||
        id >= wall_.cabinetCount()) {
      return false;
    }
    Cabinet& next = wall_.cabinets_[static_cast<std::size_t>(id)];
    std::fill(next.registers_.begin(), next.registers_.end(), std::uint16_t{0});
    const bool counts = Number(fields[5], 0, INT_MAX, next.applyCount_) &&
                        Number(fields[6], 0, INT_MAX, next.storesAccepted_) &&
                        Number(fields[7], 0, INT_MAX, next.storesRejected_) &&
                        Number(fields[8], 0, INT_MAX, next.gammaUploads_);
    if (!Flag(fields[2], next.present_) || !Flag(fields[3], next.flashOpen_) ||
        !Number(fields[4], 0, flash::Close, next.flashArmed_) || !IsArmedCommand(next.flashArmed_) || !counts) {
      return false;
    }
    cabinet_ = &next;
    ++nextCabinet_;
    lastRegister_ = -1;
    lastPage_.reset();
    lastShown_.reset();
    lastGamma_ = -1;
    return true;
  }

  bool registerValue(const Fields& fields) {
    int number = 0;
    int value = 0;
    if (fields.size() != kRegisterFields || !Number(fields[1], lastRegister_ + 1, kRegisterCount - 1, number) ||
        !Number(fields[2], 0, kWordMax, value)) {
      return false;
    }
    cabinet_->registers_[static_cast<std::size_t>(number)] = static_cast<std::uint16_t>(value);
    lastRegister_ = number;
    return true;
  }

  static bool page(const Fields& fields, std::map<int, FlashPage>& pages, std::optional<int>& last) {
    int number = 0;
    const int lowest = last ? *last + 1 : INT_MIN;
    if (fields.size() != kPageFields || (last && *last == INT_MAX) || !Number(fields[1], lowest, INT_MAX, number)) {
      return false;
    }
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
    const bool device = fields[1] == key::DeviceGamma;
    const int order = (device ? 0 : kGammaSelects * kColours) + select * kColours + colour;
    if (order <= lastGamma_) return false;
    auto& tables = device ? cabinet_->deviceGamma_ : cabinet_->targetGamma_;
    GammaTable& table = tables[static_cast<std::size_t>(select)][static_cast<std::size_t>(colour)];
    lastGamma_ = order;
    return HexValues(fields[4], kWordDigits, std::span(table));
  }

  bool eepromRow(const Fields& fields) {
    int offset = 0;
    if (fields.size() != kEepromFields || fields[1].size() != kOffsetDigits ||
        !Number(fields[1], nextRow_, transport::kEepromSize - kEepromRowBytes, offset, kHex) ||
        offset % kEepromRowBytes != 0) {
      return false;
    }
    nextRow_ = offset + kEepromRowBytes;
    return HexValues(fields[2], kByteDigits,
                     std::span(wall_.eeprom_).subspan(static_cast<std::size_t>(offset), kEepromRowBytes));
  }

  Wall& wall_;
  Stage stage_ = Stage::Magic;
  Cabinet* cabinet_ = nullptr;
  int nextCabinet_ = 0;
  int lastRegister_ = -1;
  std::optional<int> lastPage_;
  std::optional<int> lastShown_;
  int lastGamma_ = -1;
  int nextRow_ = 0;
};

bool Wall::save(const std::string& path) const { return WriteReplacing(path, Impl::StateText(*this)); }

bool Wall::load(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return false;
  Wall loaded;
  if (!Impl::StateReader(loaded).read(in)) return false;
  settings_ = loaded.settings_;
  cabinets_ = std::move(loaded.cabinets_);
  eeprom_ = std::move(loaded.eeprom_);
  if (!settings_.bridgeAttached || openDevice_ != settings_.bridgeIndex) openDevice_ = Impl::kNoDevice;
  return true;
}

}  // namespace sim
