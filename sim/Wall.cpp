// The bus side of the simulated wall: which device answers a bridge call, the
// open-drain read at the all-cabinets address, the EEPROM halves, the faults,
// and the trace.
//
// Nothing here allocates while tracing is off, so that benchmarks of the
// transfers measure the transfers alone.

#include <algorithm>

#include "platform/Clock.h"
#include "sim/CabinetRegisters.h"
#include "sim/WallImpl.h"
#include "transport/BusMap.h"

namespace sim {
namespace {

using transport::kAllCabinetsBus;
using transport::kCabinetSlaveBase;
using transport::kEepromHalfSize;
using transport::kEepromLowerBus;
using transport::kEepromSize;
using transport::kEepromUpperBus;
using transport::kMaxBlockEntries;
using transport::kWordBytes;
using transport::kWordReplySize;

constexpr int kNotEeprom = -1;
constexpr unsigned kHalfOffsetMask = kEepromHalfSize - 1;
constexpr int kRandomBits = 32;
constexpr int kBitIndexShift = kRandomBits - 3;  // top three bits pick one of 8

bool IsBlockCount(int count) { return count >= 0 && count <= kMaxBlockEntries; }

bool IsEepromAddress(int address) { return address >= 0 && address < kEepromSize; }

// First byte of the EEPROM half at a bus address, or kNotEeprom.
int EepromBase(int bus) {
  if (bus == kEepromLowerBus) return 0;
  if (bus == kEepromUpperBus) return kEepromHalfSize;
  return kNotEeprom;
}

// Each half is its own device and rolls over within itself.
int EepromAddress(int base, int start, int byte) {
  return base + static_cast<int>((static_cast<unsigned>(start) + static_cast<unsigned>(byte)) & kHalfOffsetMask);
}

std::uint8_t HighByte(int word) { return static_cast<std::uint8_t>((word >> 8) & 0xFF); }
std::uint8_t LowByte(int word) { return static_cast<std::uint8_t>(word & 0xFF); }
int LowWord(int value) { return value & 0xFFFF; }

// Calls visit on every present cabinet that listens at the bus address; a
// register number that does not fit the 16-bit field reaches none.
template <typename Visit>
int ForEachAddressed(std::vector<Cabinet>& cabinets, int bus, int number, Visit visit) {
  int reached = 0;
  if (!IsRegisterNumber(number)) return reached;
  const auto reach = [&](Cabinet& cabinet) {
    if (!cabinet.present()) return;
    visit(cabinet);
    ++reached;
  };
  if (bus == kAllCabinetsBus) {
    std::for_each(cabinets.begin(), cabinets.end(), reach);
  } else if (bus % 2 == 0) {
    const int id = bus / 2 - kCabinetSlaveBase;
    if (id >= 0 && id < static_cast<int>(cabinets.size())) reach(cabinets[static_cast<std::size_t>(id)]);
  }
  return reached;
}

struct ProcessWall {
  Wall wall;
  int observer;
  ProcessWall()
      : observer(platform::AddWaitObserver(
            [](int milliseconds, void* context) { static_cast<Wall*>(context)->recordWait(milliseconds); },
            &wall)) {}
  ~ProcessWall() { platform::RemoveWaitObserver(observer); }
  ProcessWall(const ProcessWall&) = delete;
  ProcessWall& operator=(const ProcessWall&) = delete;
};

}  // namespace

std::uint8_t Wall::Impl::readEeprom(const std::vector<std::uint8_t>& eeprom, int address) {
  auto byte = eeprom[static_cast<std::size_t>(address)];
  if (!readFaults.empty()) {
    const auto fault = readFaults.find(address);
    if (fault != readFaults.end()) byte ^= fault->second;
  }
  if (noiseThreshold > 0 && noise() < noiseThreshold) byte ^= static_cast<std::uint8_t>(1u << (noise() >> kBitIndexShift));
  return byte;
}

void Wall::Impl::writeEeprom(std::vector<std::uint8_t>& eeprom, int address, std::uint8_t value) const {
  if (lostWrites.empty() || lostWrites.count(address) == 0) eeprom[static_cast<std::size_t>(address)] = value;
}

bool Wall::Impl::Connected(const Wall& wall) {
  return wall.openDevice_ != kNoDevice && wall.settings_.bridgeAttached;
}

int Wall::Impl::WriteRegister(Wall& wall, int bus, int number, std::uint16_t value) {
  Impl& faults = *wall.faults_;
  const bool lossy = number == reg::LutLoadSelect && value != 0 && faults.gammaLossUploads > 0;
  const int reached = ForEachAddressed(wall.cabinets_, bus, number, [&](Cabinet& cabinet) {
    cabinet.write(number, value);
    if (lossy) cabinet.gammaToLose_ = faults.gammaLossIndex;
  });
  if (lossy && reached > 0) --faults.gammaLossUploads;
  return reached;
}

Wall::Wall() : faults_(std::make_shared<Impl>()) { reset(); }

void Wall::reset(const WallSettings& settings) {
  settings_ = settings;
  settings_.cabinetCount = std::clamp(settings.cabinetCount, 0, kMaxCabinets);
  settings_.bridgeIndex = std::clamp(settings.bridgeIndex, 0, transport::kNoBridge - 1);
  cabinets_.clear();
  cabinets_.resize(static_cast<std::size_t>(settings_.cabinetCount));
  eeprom_.assign(kEepromSize, Impl::kErasedByte);
  openDevice_ = Impl::kNoDevice;
  trace_.clear();
  tracing_ = true;
  *faults_ = Impl{};
}

Cabinet& Wall::cabinet(int id) { return cabinets_.at(static_cast<std::size_t>(id)); }

const Cabinet& Wall::cabinet(int id) const { return cabinets_.at(static_cast<std::size_t>(id)); }

void Wall::setCabinetPresent(int id, bool present) {
  if (id >= 0 && id < cabinetCount()) cabinets_[static_cast<std::size_t>(id)].setPresent(present);
}

void Wall::injectEepromReadFault(int address, std::uint8_t mask) {
  if (IsEepromAddress(address)) faults_->readFaults[address] = mask;
}

void Wall::injectEepromLostWrite(int address) {
  if (IsEepromAddress(address)) faults_->lostWrites.insert(address);
}

void Wall::injectGammaLoss(int uploads, int index) {
  faults_->gammaLossUploads = std::max(uploads, 0);
  faults_->gammaLossIndex = index;
}

void Wall::injectEepromNoise(unsigned seed, double probability) {
  constexpr double kDraws = 4294967296.0;  // 2^32 outcomes of one mt19937 draw
  faults_->noise.seed(seed);
  if (!(probability > 0)) {
    faults_->noiseThreshold = 0;
  } else {
    faults_->noiseThreshold = static_cast<std::uint64_t>(std::min(probability, 1.0) * kDraws);
  }
}

int Wall::enumerate(int n) {
  if (n == transport::kSearchBridges) {
    const int result = settings_.bridgeAttached ? settings_.bridgeIndex : transport::kNoBridge;
    if (tracing_) trace_.push_back(Search(result));
    return result;
  }
  const bool opens = settings_.bridgeAttached && n == settings_.bridgeIndex;
  if (opens) openDevice_ = n;
  if (tracing_) trace_.push_back(Open(n));
  return opens ? 1 : 0;
}

int Wall::closeDevice(int index) {
  const bool closes = openDevice_ != Impl::kNoDevice && index == openDevice_;
  if (closes) openDevice_ = Impl::kNoDevice;
  if (tracing_) trace_.push_back(Close(index));
  return closes ? 1 : 0;
}

int Wall::setFpga(int bus, int reg, const unsigned char* data, int length) {
  if (length != kWordBytes || data == nullptr) {
    if (tracing_) {
      Access access{AccessKind::WriteWord, bus, reg, 0, length, {}};
      if (data != nullptr && length > 0 && length <= kMaxBlockEntries) access.data.assign(data, data + length);
      trace_.push_back(std::move(access));
    }
    return 0;
  }
  const auto value = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  if (tracing_) trace_.push_back(Write(bus, reg, value));
  return Impl::Connected(*this) && Impl::WriteRegister(*this, bus, reg, value) > 0 ? 1 : 0;
}

int Wall::getFpga(int bus, int reg, unsigned char* reply) {
  int value = kNoAnswer;
  if (Impl::Connected(*this) && reply != nullptr) {
    // Open drain: a 0 from any cabinet pulls the bit low for all.
    int combined = 0xFFFF;
    if (ForEachAddressed(cabinets_, bus, reg, [&](const Cabinet& cabinet) { combined &= cabinet.read(reg); }) > 0) {
      value = combined;
      reply[0] = HighByte(value);
      reply[1] = LowByte(value);
      std::fill(reply + kWordBytes, reply + kWordReplySize, kUnusedFill);
    }
  }
  if (tracing_) trace_.push_back(Read(bus, reg, value));
  return value == kNoAnswer ? 0 : 1;
}

int Wall::setFpgaWords(int bus, int start, const int* words, int count) {
  const bool valid = IsBlockCount(count) && (words != nullptr || count == 0);
  if (tracing_) {
    Access access{AccessKind::WriteBlock, bus, start, 0, count, {}};
    if (valid) std::transform(words, words + count, std::back_inserter(access.data), LowWord);
    trace_.push_back(std::move(access));
  }
  if (!valid || !Impl::Connected(*this)) return 0;
  const int base = EepromBase(bus);
  if (base != kNotEeprom) {
    for (int i = 0; i < count; ++i) {
      faults_->writeEeprom(eeprom_, EepromAddress(base, start, kWordBytes * i), HighByte(words[i]));
      faults_->writeEeprom(eeprom_, EepromAddress(base, start, kWordBytes * i + 1), LowByte(words[i]));
    }
    return 1;
  }
  int reached = 0;
  for (int i = 0; i < count; ++i) reached = Impl::WriteRegister(*this, bus, start, static_cast<std::uint16_t>(words[i]));
  return reached > 0 ? 1 : 0;
}

int Wall::getFpgaBytes(int bus, int start, unsigned char* reply, int count) {
  const int base = EepromBase(bus);
  const bool answers =
      Impl::Connected(*this) && base != kNotEeprom && IsBlockCount(count) && (reply != nullptr || count == 0);
  if (answers) {
    for (int i = 0; i < count; ++i) reply[i] = faults_->readEeprom(eeprom_, EepromAddress(base, start, i));
  }
  if (tracing_) {
    Access access{AccessKind::ReadBlock, bus, start, answers ? 0 : kNoAnswer, count, {}};
    if (answers) access.data.assign(reply, reply + count);
    trace_.push_back(std::move(access));
  }
  return answers ? 1 : 0;
}

void Wall::recordWait(int milliseconds) {
  if (tracing_) trace_.push_back(Wait(milliseconds));
}

Wall& TheWall() {
  static ProcessWall process;
  return process.wall;
}

}  // namespace sim
