// One cabinet controller: its register file, flash pages, store strobes and
// gamma uploads.

#include <algorithm>

#include "sim/CabinetRegisters.h"
#include "sim/WallImpl.h"

namespace sim {
namespace {

// The upload itself computes these two. write() drops bus writes to them, so a host cannot
// overwrite the checksum it is about to compare.
bool IsReadOnly(int number) { return number == reg::LutChecksum || number == reg::LutCount; }

const GammaPort* FindGammaPort(int number) {
  const auto port =
      std::find_if(kGammaPorts.begin(), kGammaPorts.end(), [number](const GammaPort& p) { return p.reg == number; });
  // The pointer leads into a constant table, so it stays valid. Null means the register is no
  // gamma port.
  return port == kGammaPorts.end() ? nullptr : &*port;
}

bool IsGammaTable(int select, int colour) {
  return select >= 0 && select < kGammaSelects && colour >= 0 && colour < kColours;
}

bool IsPageNumber(int number) { return number >= 0 && number < kPageCount; }

bool IsModule(int module) { return module >= 0 && module < kModulesPerCabinet; }

bool IsMatrixRegister(int number) { return number >= reg::Matrix0 && number < reg::Matrix0 + reg::MatrixCount; }

// Looks up without inserting, so reading a page that was never stored gives a default page and
// leaves the map as it was.
FlashPage PageIn(const std::map<int, FlashPage>& pages, int number) {
  const auto found = pages.find(number);
  return found == pages.end() ? FlashPage{} : found->second;
}

// The first page of a module's pair (2k for modules 2k and 2k + 1).
int EvenGainPage(int module) { return module & ~1; }

int GainShift(int module) { return (module & 1) == 0 ? kEvenGainShift : 0; }

// A module's half of red, green and blue pair gain words.
Gains GainsIn(const std::array<std::uint16_t, 3>& words, int module) {
  // The pair word 12864 is 100 * 128 + 64: an even module gets 12864 >> 7 = 100, the odd one 12864
  // & 0x7F = 64.
  const int shift = GainShift(module);
  return {(words[0] >> shift) & kGainMask, (words[1] >> shift) & kGainMask, (words[2] >> shift) & kGainMask};
}

}  // namespace

// An enable check looks for a non-zero EnableStatus, so a new cabinet must start with it set.
Cabinet::Cabinet() { registers_.set(reg::EnableStatus, kEnabled); }

std::uint16_t Cabinet::reg(int number) const { return IsRegisterNumber(number) ? registers_.get(number) : 0; }

// A plain store: unlike write(), it fires no strobe, starts no preview and can set the read-only
// registers too.
void Cabinet::setReg(int number, std::uint16_t value) {
  if (IsRegisterNumber(number)) registers_.set(number, value);
}

// What a read over the bus returns. The pair gain, serial and PC registers are windows onto the
// page in PageSelect, so a value written to one of them is not what reads back.
std::uint16_t Cabinet::readValue(int number) const {
  if (!IsRegisterNumber(number)) return 0;
  const int selected = registers_.get(reg::PageSelect);
  const auto pairGain = std::find(kPairGainRegisters.begin(), kPairGainRegisters.end(), number);
  if (pairGain != kPairGainRegisters.end()) {
    return gainWords(selected)[static_cast<std::size_t>(pairGain - kPairGainRegisters.begin())];
  }
  if (number >= reg::SerialRead0 && number < reg::SerialRead0 + reg::SerialWordCount) {
    return page(selected).serialWords[number - reg::SerialRead0];
  }
  if (number == reg::PcDateRead) return page(selected).pcDate;
  if (number == reg::PcNumberRead) return page(selected).pcNumber;
  return registers_.get(number);
}

FlashPage Cabinet::page(int number) const { return PageIn(pages_, number); }

void Cabinet::setPage(int number, const FlashPage& page) {
  // Changes the stored page only; the displayed copy follows at the next ApplyChanges edge.
  if (IsPageNumber(number)) pages_[number] = page;
}

std::array<std::uint16_t, 3> Cabinet::gainWords(int page) const { return this->page(page).gainWords; }

void Cabinet::setGainWords(int page, std::array<std::uint16_t, 3> words) {
  if (IsPageNumber(page)) pages_[page].gainWords = words;
}

Gains Cabinet::moduleGains(int module) const {
  if (!IsModule(module)) return {};
  return GainsIn(gainWords(EvenGainPage(module)), module);
}

void Cabinet::setModuleGains(int module, Gains gains) {
  if (!IsModule(module)) return;
  const int shift = GainShift(module);
  const int half = kGainMask << shift;
  const int values[3] = {gains.red, gains.green, gains.blue};
  // Both pages of the pair get the gain, though moduleGains() looks only at the even one. Module 5
  // updates pages 4 and 5.
  for (int page = EvenGainPage(module); page <= EvenGainPage(module) + 1; ++page) {
    auto words = gainWords(page);
    for (int colour = 0; colour < kColours; ++colour) {
      // Keeps the partner module's half. With 12864 (100 and 64), setting the odd module to 70
      // keeps 12800 and gives 12870. A gain above 127 loses its upper bits.
      const int other = words[colour] & kPairWordMask & ~half;
      words[colour] = static_cast<std::uint16_t>(other | ((values[colour] & kGainMask) << shift));
    }
    setGainWords(page, words);
  }
}

// Pages as they were at the last ApplyChanges edge, not as they are stored now.
std::array<std::uint16_t, 3> Cabinet::displayedGainWords(int page) const { return PageIn(displayed_, page).gainWords; }

const Primaries& Cabinet::primaries(int module) const {
  // Static, so that the reference returned for a module out of range outlives the call.
  static const Primaries none{};
  return IsModule(module) ? primaries_[static_cast<std::size_t>(module)] : none;
}

void Cabinet::setPrimaries(int module, const Primaries& primaries) {
  if (IsModule(module)) primaries_[static_cast<std::size_t>(module)] = primaries;
}

Gains Cabinet::shownGains(int module) const {
  if (!IsModule(module)) return {};
  // During a preview the live matrix diagonal stands in for the pair words of all pages, so all
  // even modules show one set of gains and all odd modules the other.
  if (previewing_) {
    std::array<std::uint16_t, 3> diagonal{};
    std::transform(kGainSourceRegisters.begin(), kGainSourceRegisters.end(), diagonal.begin(),
                   [this](int number) { return registers_.get(number); });
    return GainsIn(diagonal, module);
  }
  return GainsIn(displayedGainWords(EvenGainPage(module)), module);
}

PatternGenerator Cabinet::patternGenerator() const {
  const auto value = [this](int number) { return static_cast<int>(registers_.get(number)); };
  return {value(reg::PatternBypass), value(reg::PatternMode),  value(reg::PatternLeft),
          value(reg::PatternTop),    value(reg::PatternWidth), value(reg::PatternHeight),
          value(reg::PatternRed),    value(reg::PatternGreen), value(reg::PatternBlue)};
}

std::array<std::uint16_t, 9> Cabinet::matrix() const {
  std::array<std::uint16_t, reg::MatrixCount> values{};
  for (int i = 0; i < reg::MatrixCount; ++i) values[static_cast<std::size_t>(i)] = registers_.get(reg::Matrix0 + i);
  return values;
}

const GammaTable& Cabinet::gamma(bool device, int select, int colour) const {
  // Shared by bad selects and tables that were never uploaded; static because a reference to it is
  // returned.
  static const GammaTable none{};
  if (!IsGammaTable(select, colour)) return none;
  const auto table = gamma_.find(GammaKey(device, select, colour));
  return table == gamma_.end() ? none : table->second;
}

const GammaTable& Cabinet::deviceGamma(int select, int colour) const { return gamma(true, select, colour); }

const GammaTable& Cabinet::targetGamma(int select, int colour) const { return gamma(false, select, colour); }

void Cabinet::write(int number, std::uint16_t value) {
  if (!IsRegisterNumber(number) || IsReadOnly(number)) return;
  // Taken before the register is overwritten, or no edge could be detected. The new value is set
  // before the switch because the stores and streamGamma() read the registers.
  const std::uint16_t previous = registers_.get(number);
  registers_.set(number, value);
  // Writing 1 twice stores once: a strobe has to return to 0 before it can fire again.
  const bool risingEdge = previous == 0 && value != 0;
  // A matrix write reaches the screen live only while the flash is open; otherwise it just sits in
  // the register.
  if (IsMatrixRegister(number) && flashOpen_) previewing_ = true;
  switch (number) {
    case reg::FlashCommand:
      // The bracket moves in two steps: a command arms it and the next Idle carries it out. 2, 0
      // opens and 3, 0 closes; 2, 1, 0 changes nothing, because the 1 disarms it.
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
        // Copies all pages, so everything stored since the last edge appears together.
        displayed_ = pages_;
        previewing_ = false;
        CountUp(applyCount_);
      }
      break;
    case reg::LutLoadSelect:
      // A non-zero select starts a new upload with fresh sums. Writing 0 leaves them readable
      // after the load.
      if (value != 0) {
        registers_.set(reg::LutChecksum, 0);
        registers_.set(reg::LutCount, 0);
        // -1 matches no word index, so a loss still pending is not carried into this upload.
        gammaToLose_ = -1;
        CountUp(gammaUploads_);
      }
      break;
    default:
      streamGamma(number, value);
      break;
  }
}

// Flash only takes a store inside the open bracket; outside it the strobe is
// counted and the page keeps what it held.
// A store that lands also ends a preview: the stored values replace the
// live matrix on screen only at the next ApplyChanges edge.
void Cabinet::storeGains() {
  if (!flashOpen_) {
    CountUp(storesRejected_);
    return;
  }
  // PageSelect and the three diagonal matrix registers must hold their values before the strobe,
  // since they are read at its edge.
  auto& words = pages_[registers_.get(reg::PageSelect)].gainWords;
  for (std::size_t colour = 0; colour < words.size(); ++colour) words[colour] = registers_.get(kGainSourceRegisters[colour]);
  previewing_ = false;
  CountUp(storesAccepted_);
}

void Cabinet::storeRecord() {
  if (!flashOpen_) {
    CountUp(storesRejected_);
    return;
  }
  // Fills only the serial and PC fields: the page's gain words stay, and a running preview goes
  // on.
  FlashPage& stored = pages_[registers_.get(reg::PageSelect)];
  for (int i = 0; i < reg::SerialWordCount; ++i) {
    stored.serialWords[static_cast<std::size_t>(i)] = registers_.get(reg::SerialWrite0 + i);
  }
  stored.pcDate = registers_.get(reg::PcDateWrite);
  stored.pcNumber = registers_.get(reg::PcNumberWrite);
  CountUp(storesAccepted_);
}

void Cabinet::streamGamma(int port, std::uint16_t value) {
  const GammaPort* target = FindGammaPort(port);
  // Words for a port whose bit is clear are ignored and not counted. With LutLoadSelect at 8, only
  // the device red port takes data.
  if (target == nullptr || (registers_.get(reg::LutLoadSelect) & target->mask) == 0) return;
  const std::uint16_t received = registers_.get(reg::LutCount);
  // Drops one word as if the bus had lost it. It is left out of the checksum and count, and later
  // words move down an entry: losing word 10 puts word 11 in entry 10.
  if (gammaToLose_ == received) {
    gammaToLose_ = -1;
    return;
  }
  registers_.set(reg::LutChecksum, static_cast<std::uint16_t>(registers_.get(reg::LutChecksum) ^ value));
  registers_.set(reg::LutCount, static_cast<std::uint16_t>(received + 1));
  // Read again for each word, so the table select must be set before streaming and left alone
  // until the end.
  const int select = registers_.get(target->device ? reg::DeviceGammaSelect : reg::TargetGammaSelect);
  // A word past the table's end, or for a select out of range, still changes the checksum and
  // count but is not stored.
  if (select < kGammaSelects && received < kGammaEntries) {
    gamma_[GammaKey(target->device, select, target->colour)][received] = value;
  }
}

}  // namespace sim
