// One cabinet controller: its register file, flash pages, store strobes and
// gamma uploads.

#include <algorithm>

#include "sim/CabinetRegisters.h"
#include "sim/SimulatedWall.h"

namespace sim {
namespace {

bool IsReadOnly(int number) { return number == reg::LutChecksum || number == reg::LutCount; }

const GammaPort* FindGammaPort(int number) {
  const auto port =
      std::find_if(kGammaPorts.begin(), kGammaPorts.end(), [number](const GammaPort& p) { return p.reg == number; });
  return port == kGammaPorts.end() ? nullptr : &*port;
}

bool IsGammaTable(int select, int colour) {
  return select >= 0 && select < kGammaSelects && colour >= 0 && colour < kColours;
}

FlashPage PageIn(const std::map<int, FlashPage>& pages, int number) {
  const auto found = pages.find(number);
  return found == pages.end() ? FlashPage{} : found->second;
}

// The first page of a module's pair (2k for modules 2k and 2k + 1).
int EvenGainPage(int module) { return module & ~1; }

int GainShift(int module) { return (module & 1) == 0 ? kEvenGainShift : 0; }

}  // namespace

Cabinet::Cabinet() : registers_(kRegisterCount, 0) { registers_[reg::EnableStatus] = kEnabled; }

std::uint16_t Cabinet::reg(int number) const { return IsRegisterNumber(number) ? registers_[number] : 0; }

void Cabinet::setReg(int number, std::uint16_t value) {
  if (IsRegisterNumber(number)) registers_[number] = value;
}

std::uint16_t Cabinet::readValue(int number) const {
  if (!IsRegisterNumber(number)) return 0;
  const int selected = registers_[reg::PageSelect];
  const auto pairGain = std::find(kPairGainRegisters.begin(), kPairGainRegisters.end(), number);
  if (pairGain != kPairGainRegisters.end()) {
    return gainWords(selected)[static_cast<std::size_t>(pairGain - kPairGainRegisters.begin())];
  }
  if (number >= reg::SerialRead0 && number < reg::SerialRead0 + reg::SerialWordCount) {
    return page(selected).serialWords[number - reg::SerialRead0];
  }
  if (number == reg::PcDateRead) return page(selected).pcDate;
  if (number == reg::PcNumberRead) return page(selected).pcNumber;
  return registers_[number];
}

FlashPage Cabinet::page(int number) const { return PageIn(pages_, number); }

void Cabinet::setPage(int number, const FlashPage& page) { pages_[number] = page; }

std::array<std::uint16_t, 3> Cabinet::gainWords(int page) const { return this->page(page).gainWords; }

void Cabinet::setGainWords(int page, std::array<std::uint16_t, 3> words) { pages_[page].gainWords = words; }

Gains Cabinet::moduleGains(int module) const {
  if (module < 0 || module >= kModulesPerCabinet) return {};
  const auto words = gainWords(EvenGainPage(module));
  const int shift = GainShift(module);
  return {(words[0] >> shift) & kGainMask, (words[1] >> shift) & kGainMask, (words[2] >> shift) & kGainMask};
}

void Cabinet::setModuleGains(int module, Gains gains) {
  if (module < 0 || module >= kModulesPerCabinet) return;
  const int shift = GainShift(module);
  const int half = kGainMask << shift;
  const int values[3] = {gains.red, gains.green, gains.blue};
  for (int page = EvenGainPage(module); page <= EvenGainPage(module) + 1; ++page) {
    auto words = gainWords(page);
    for (int colour = 0; colour < kColours; ++colour) {
      const int other = words[colour] & kPairWordMask & ~half;
      words[colour] = static_cast<std::uint16_t>(other | ((values[colour] & kGainMask) << shift));
    }
    setGainWords(page, words);
  }
}

std::array<std::uint16_t, 3> Cabinet::displayedGainWords(int page) const { return PageIn(displayed_, page).gainWords; }

std::array<std::uint16_t, 9> Cabinet::matrix() const {
  std::array<std::uint16_t, reg::MatrixCount> values{};
  std::copy_n(registers_.begin() + reg::Matrix0, reg::MatrixCount, values.begin());
  return values;
}

const GammaTable& Cabinet::deviceGamma(int select, int colour) const {
  static const GammaTable none{};
  return IsGammaTable(select, colour) ? deviceGamma_[select][colour] : none;
}

const GammaTable& Cabinet::targetGamma(int select, int colour) const {
  static const GammaTable none{};
  return IsGammaTable(select, colour) ? targetGamma_[select][colour] : none;
}

void Cabinet::write(int number, std::uint16_t value) {
  if (!IsRegisterNumber(number) || IsReadOnly(number)) return;
  const std::uint16_t previous = registers_[number];
  registers_[number] = value;
  const bool risingEdge = previous == 0 && value != 0;
  switch (number) {
    case reg::FlashCommand:
      if (value == flash::Idle && flashArmed_ != 0) flashOpen_ = flashArmed_ == flash::Open;
      flashArmed_ = (value == flash::Open || value == flash::Close) ? value : 0;
      break;
    case reg::GainStoreStrobe:
      if (risingEdge) storeGains();
      break;
    case reg::RecordStoreStrobe:
      if (risingEdge) storeRecord();
      break;
    case reg::ApplyChanges:
      if (risingEdge) {
        displayed_ = pages_;
        ++applyCount_;
      }
      break;
    case reg::LutLoadSelect:
      if (value != 0) {
        registers_[reg::LutChecksum] = 0;
        registers_[reg::LutCount] = 0;
        gammaToLose_ = -1;
        ++gammaUploads_;
      }
      break;
    default:
      streamGamma(number, value);
      break;
  }
}

// Flash only takes a store inside the open bracket; outside it the strobe is
// counted and the page keeps what it held.
void Cabinet::storeGains() {
  if (!flashOpen_) {
    ++storesRejected_;
    return;
  }
  auto& words = pages_[registers_[reg::PageSelect]].gainWords;
  for (std::size_t colour = 0; colour < words.size(); ++colour) words[colour] = registers_[kGainSourceRegisters[colour]];
  ++storesAccepted_;
}

void Cabinet::storeRecord() {
  if (!flashOpen_) {
    ++storesRejected_;
    return;
  }
  FlashPage& stored = pages_[registers_[reg::PageSelect]];
  std::copy_n(registers_.begin() + reg::SerialWrite0, reg::SerialWordCount, stored.serialWords.begin());
  stored.pcDate = registers_[reg::PcDateWrite];
  stored.pcNumber = registers_[reg::PcNumberWrite];
  ++storesAccepted_;
}

void Cabinet::streamGamma(int port, std::uint16_t value) {
  const GammaPort* target = FindGammaPort(port);
  if (target == nullptr || (registers_[reg::LutLoadSelect] & target->mask) == 0) return;
  const std::uint16_t received = registers_[reg::LutCount];
  if (gammaToLose_ == received) {
    gammaToLose_ = -1;
    return;
  }
  registers_[reg::LutChecksum] ^= value;
  registers_[reg::LutCount] = static_cast<std::uint16_t>(received + 1);
  const int select = registers_[target->device ? reg::DeviceGammaSelect : reg::TargetGammaSelect];
  auto& tables = target->device ? deviceGamma_ : targetGamma_;
  if (select < kGammaSelects && received < kGammaEntries) tables[select][target->colour][received] = value;
}

}  // namespace sim
