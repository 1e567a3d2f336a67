// The bus side of the simulated wall: which device answers a bridge call, the
// open-drain read at the all-cabinets address, the EEPROM halves, the faults,
// and the trace.
//
// Nothing here allocates while tracing is off, so that benchmarks of the
// transfers measure the transfers alone.

#include <algorithm>
#include <mutex>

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

// Answers bridge calls against cabinets and an EEPROM image held in memory. A call takes the lock,
// checks its arguments and, for register and block calls, that a device is open. It then turns the
// bus address into an EEPROM half or into cabinets, and leaves one trace entry even when it is
// refused. Single and block register writes meet in WriteRegister, while EEPROM bytes pass through
// readEeprom and writeEeprom, where the injected faults act. A caller has to open the bridge's
// device through enumerate first; until then register and block calls return 0 and change nothing
// but the trace.
constexpr int kNotEeprom = -1;
// Works as a modulo only while the half size is a power of two.
constexpr unsigned kHalfOffsetMask = kEepromHalfSize - 1;
constexpr int kRandomBits = 32;
constexpr int kBitIndexShift = kRandomBits - 3;  // top three bits pick one of 8
constexpr int kGammaIndexMax = 0xFFFF;          // LutCount's range

using Lock = std::lock_guard<std::mutex>;

// Zero is a valid count, and the block calls then accept a null pointer as well.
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
  // Unsigned arithmetic keeps the sum defined for any start: start -1 with byte 0 lands on the
  // last byte of the half, and the result stays within the half that begins at base.
  return base + static_cast<int>((static_cast<unsigned>(start) + static_cast<unsigned>(byte)) & kHalfOffsetMask);
}

// Bits above the sixteenth are dropped: 0x12345 splits into 0x23 and 0x45, and LowWord gives
// 0x2345.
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
    // An absent cabinet is not counted either, so a call that meets only absent ones looks
    // unanswered to the caller.
    if (!cabinet.present()) return;
    visit(cabinet);
    ++reached;
  };
  if (bus == kAllCabinetsBus) {
    std::for_each(cabinets.begin(), cabinets.end(), reach);
  } else if (bus % 2 == 0) {
    // Cabinet id answers at 2 * (kCabinetSlaveBase + id). Odd addresses and ids outside the wall
    // reach nobody.
    const int id = bus / 2 - kCabinetSlaveBase;
    if (id >= 0 && id < static_cast<int>(cabinets.size())) reach(cabinets[static_cast<std::size_t>(id)]);
  }
  return reached;
}

// Ties the process's wall to the platform's waits. The member order matters: wall is built before
// the observer that points at it is registered, and the destructor removes the observer while wall
// still exists.
struct ProcessWall {
  Wall wall;
  int observer;
  ProcessWall()
      : observer(platform::AddWaitObserver(
            [](int milliseconds, void* context) { static_cast<Wall*>(context)->recordWait(milliseconds); },
            &wall)) {}
  ~ProcessWall() { platform::RemoveWaitObserver(observer); }
  // The observer holds the address of this very wall, so a copy would not be the one it reports
  // to.
  ProcessWall(const ProcessWall&) = delete;
  ProcessWall& operator=(const ProcessWall&) = delete;
};

}  // namespace

// Draw k, counted from 1, mixes seed + k * kGolden modulo 2^64. Restoring seed and draws therefore
// resumes the sequence exactly where it stood.
std::uint32_t NoiseSource::next() {
  constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
  ++draws;
  std::uint64_t z = seed + draws * kGolden;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> kRandomBits);
}

// Applies the fixed mask first and the noise after it, both to a copy: the stored byte stays as
// written, and a later read can differ.
std::uint8_t Wall::Impl::readEeprom(const std::vector<std::uint8_t>& eeprom, int address) {
  auto byte = eeprom[static_cast<std::size_t>(address)];
  if (!readFaults.empty()) {
    const auto fault = readFaults.find(address);
    if (fault != readFaults.end()) byte ^= fault->second;
  }
  // With noise off nothing is drawn. With it on, a read costs one draw, or two when a bit flips,
  // so the order of reads decides which bytes are hit.
  if (noiseThreshold > 0 && noise.next() < noiseThreshold) {
    // A second draw of 0xA0000000 shifts down to 5 and flips bit 5, mask 0x20.
    byte ^= static_cast<std::uint8_t>(1u << (noise.next() >> kBitIndexShift));
  }
  return byte;
}

// A lost write keeps the old byte and reports nothing; the block call still returns 1, so only
// reading back shows it.
void Wall::Impl::writeEeprom(std::vector<std::uint8_t>& eeprom, int address, std::uint8_t value) const {
  if (lostWrites.empty() || lostWrites.count(address) == 0) eeprom[static_cast<std::size_t>(address)] = value;
}

bool Wall::Impl::Connected(const Wall& wall) {
  return wall.openDevice_ != kNoDevice && wall.settings_.bridgeAttached;
}

// A gamma loss is used up per call, not per cabinet: with one upload left, a non-zero
// LutLoadSelect write at the all-cabinets address marks every cabinet it reaches and leaves 0. If
// nobody is reached, the count stays.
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

void Wall::Impl::ResetModel(Wall& wall, const WallSettings& settings) {
  wall.settings_ = settings;
  wall.settings_.cabinetCount = std::clamp(settings.cabinetCount, 0, kMaxCabinets);
  // Kept below kNoBridge, so that a search result which finds the bridge cannot read as "no
  // bridge".
  wall.settings_.bridgeIndex = std::clamp(settings.bridgeIndex, 0, transport::kNoBridge - 1);
  wall.settings_.light = Limited(settings.light);
  // Without the clear, resize would keep the registers of cabinets that were already there.
  wall.cabinets_.clear();
  wall.cabinets_.resize(static_cast<std::size_t>(wall.settings_.cabinetCount));
  wall.eeprom_.assign(kEepromSize, kErasedByte);
  wall.openDevice_ = kNoDevice;
  wall.trace_.clear();
  wall.tracing_ = true;
  *wall.faults_ = Impl{};
}

// The trace and the tracing flag stay the wall's own. The loaded wall gives up its Impl and must
// not be used as a wall afterwards.
void Wall::Impl::TakeLoaded(Wall& wall, Wall& loaded) {
  wall.settings_ = loaded.settings_;
  wall.cabinets_ = std::move(loaded.cabinets_);
  wall.eeprom_ = std::move(loaded.eeprom_);
  wall.faults_ = std::move(loaded.faults_);
  // Compares with the settings just taken over: device 0 open and a loaded bridge index of 2
  // leaves no device open.
  if (!wall.settings_.bridgeAttached || wall.openDevice_ != wall.settings_.bridgeIndex) wall.openDevice_ = kNoDevice;
}

// The Impl has to exist before reset, because ResetModel assigns through the pointer.
Wall::Wall() : faults_(std::make_shared<Impl>()) { reset(); }

// Without cabinets there are no primaries to draw, so ResetModel is enough.
Wall::Wall(Empty) : faults_(std::make_shared<Impl>()) { Impl::ResetModel(*this, {.cabinetCount = 0}); }

// A copy is a wall of its own: its faults are not shared with the original.
Wall::Wall(const Wall& other)
    : settings_(other.settings_),
      cabinets_(other.cabinets_),
      eeprom_(other.eeprom_),
      openDevice_(other.openDevice_),
      trace_(other.trace_),
      tracing_(other.tracing_),
      faults_(std::make_shared<Impl>(*other.faults_)) {}

// Copies the same members as the copy constructor; a member added to one belongs in the other. The
// lock is left out, and each wall keeps its own.
Wall& Wall::operator=(const Wall& other) {
  if (this == &other) return *this;
  settings_ = other.settings_;
  cabinets_ = other.cabinets_;
  eeprom_ = other.eeprom_;
  openDevice_ = other.openDevice_;
  trace_ = other.trace_;
  tracing_ = other.tracing_;
  faults_ = std::make_shared<Impl>(*other.faults_);
  return *this;
}

// Both steps run under one lock, so no bridge call meets cabinets whose primaries are not yet
// drawn.
void Wall::reset(const WallSettings& settings) {
  const Lock lock(lock_.mutex);
  Impl::ResetModel(*this, settings);
  Impl::DrawPrimaries(*this);
}

// Throws std::out_of_range for an unknown id, negative ones included, whereas setCabinetPresent
// ignores them.
Cabinet& Wall::cabinet(int id) { return cabinets_.at(static_cast<std::size_t>(id)); }

const Cabinet& Wall::cabinet(int id) const { return cabinets_.at(static_cast<std::size_t>(id)); }

void Wall::setCabinetPresent(int id, bool present) {
  if (id >= 0 && id < cabinetCount()) cabinets_[static_cast<std::size_t>(id)].setPresent(present);
}

// A second fault at the same address replaces the first mask; the two are not combined.
void Wall::injectEepromReadFault(int address, std::uint8_t mask) {
  if (IsEepromAddress(address)) faults_->readFaults[address] = mask;
}

void Wall::injectEepromLostWrite(int address) {
  if (IsEepromAddress(address)) faults_->lostWrites.insert(address);
}

// An index out of range leaves an earlier loss as it was, while zero or negative uploads switch it
// off.
void Wall::injectGammaLoss(int uploads, int index) {
  if (index < 0 || index > kGammaIndexMax) return;
  faults_->gammaLossUploads = std::max(uploads, 0);
  faults_->gammaLossIndex = index;
}

void Wall::injectEepromNoise(unsigned seed, double probability) {
  faults_->noise = NoiseSource{seed, 0};
  // The negated comparison sends NaN down this branch too.
  if (!(probability > 0)) {
    faults_->noiseThreshold = 0;
  } else {
    // A probability of 0.5 gives 2^31. At 1.0 the threshold is 2^32, above every 32-bit draw, so
    // each read flips a bit. Anything under 2^-32 truncates to 0, which means no noise.
    faults_->noiseThreshold =
        static_cast<std::uint64_t>(std::min(probability, 1.0) * static_cast<double>(Impl::kNoiseDraws));
  }
}

// The noise probability is computed back from the threshold, so it can come out slightly below the
// one injected.
Faults Wall::faults() const {
  const Impl& impl = *faults_;
  Faults faults;
  for (const auto& [address, mask] : impl.readFaults) faults.eepromReadFaults.push_back({address, mask});
  faults.eepromLostWrites.assign(impl.lostWrites.begin(), impl.lostWrites.end());
  if (impl.gammaLossUploads > 0) {
    faults.gammaLossUploads = impl.gammaLossUploads;
    faults.gammaLossIndex = impl.gammaLossIndex;
  }
  if (impl.noiseThreshold > 0) {
    faults.eepromNoise = static_cast<double>(impl.noiseThreshold) / static_cast<double>(Impl::kNoiseDraws);
    faults.eepromNoiseSeed = static_cast<unsigned>(impl.noise.seed);
  }
  for (int id = 0; id < cabinetCount(); ++id) {
    if (!cabinets_[static_cast<std::size_t>(id)].present()) faults.silentCabinets.push_back(id);
  }
  return faults;
}

void Wall::clearFaults() {
  *faults_ = Impl{};
  // Silence is kept in the cabinets and not in the Impl, so it has to be undone separately.
  for (Cabinet& cabinet : cabinets_) cabinet.setPresent(true);
}

Xyz Wall::emitted(int cabinet, int module, Drive drive) const {
  if (cabinet < 0 || cabinet >= cabinetCount() || module < 0 || module >= kModulesPerCabinet) return {};
  const Cabinet& shown = cabinets_[static_cast<std::size_t>(cabinet)];
  return Emitted(shown.primaries(module), shown.shownGains(module), drive);
}

int Wall::enumerate(int n) {
  const Lock lock(lock_.mutex);
  if (n == transport::kSearchBridges) {
    const int result = settings_.bridgeAttached ? settings_.bridgeIndex : transport::kNoBridge;
    if (tracing_) trace_.push_back(Search(result));
    return result;
  }
  const bool opens = settings_.bridgeAttached && n == settings_.bridgeIndex;
  // A refused open leaves an earlier open device open.
  if (opens) openDevice_ = n;
  if (tracing_) trace_.push_back(Open(n));
  return opens ? 1 : 0;
}

int Wall::closeDevice(int index) {
  const Lock lock(lock_.mutex);
  // Closing any index but the open one returns 0 and leaves the device open.
  const bool closes = openDevice_ != Impl::kNoDevice && index == openDevice_;
  if (closes) openDevice_ = Impl::kNoDevice;
  if (tracing_) trace_.push_back(Close(index));
  return closes ? 1 : 0;
}

int Wall::setFpga(int bus, int reg, const unsigned char* data, int length) {
  const Lock lock(lock_.mutex);
  // A malformed write is still traced, with value 0, its real length and, where they can be read,
  // its bytes.
  if (length != kWordBytes || data == nullptr) {
    if (tracing_) {
      Access access{AccessKind::WriteWord, bus, reg, 0, length, {}};
      if (data != nullptr && length > 0 && length <= kMaxBlockEntries) access.data.assign(data, data + length);
      trace_.push_back(std::move(access));
    }
    return 0;
  }
  // High byte first: 0x01, 0x2C is 300.
  const auto value = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  if (tracing_) trace_.push_back(Write(bus, reg, value));
  return Impl::Connected(*this) && Impl::WriteRegister(*this, bus, reg, value) > 0 ? 1 : 0;
}

int Wall::getFpga(int bus, int reg, unsigned char* reply) {
  const Lock lock(lock_.mutex);
  // -1 lies outside the 16-bit range, so it cannot be confused with a word that was read.
  int value = kNoAnswer;
  if (Impl::Connected(*this) && reply != nullptr) {
    // Open drain: a 0 from any cabinet pulls the bit low for all.
    int combined = 0xFFFF;
    // Cabinets holding 0xFFFE and 0x7FFF read together as 0x7FFE. The reply buffer needs room for
    // kWordReplySize bytes and is written only if somebody answered.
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
  const Lock lock(lock_.mutex);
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
      // Each word is stored high byte first: 0x1234 at start 10 puts 0x12 at offset 10 and 0x34 at
      // 11. Every byte wraps on its own at the end of the half.
      faults_->writeEeprom(eeprom_, EepromAddress(base, start, kWordBytes * i), HighByte(words[i]));
      faults_->writeEeprom(eeprom_, EepromAddress(base, start, kWordBytes * i + 1), LowByte(words[i]));
    }
    return 1;
  }
  int reached = 0;
  // All words go to the one register start, one after another, not to consecutive registers. An
  // empty block therefore reaches nobody and returns 0, although an empty EEPROM block returns 1.
  for (int i = 0; i < count; ++i) reached = Impl::WriteRegister(*this, bus, start, static_cast<std::uint16_t>(words[i]));
  return reached > 0 ? 1 : 0;
}

int Wall::getFpgaBytes(int bus, int start, unsigned char* reply, int count) {
  const Lock lock(lock_.mutex);
  const int base = EepromBase(bus);
  // Only the EEPROM halves answer block reads; for any other address the caller's buffer stays
  // untouched.
  const bool answers =
      Impl::Connected(*this) && base != kNotEeprom && IsBlockCount(count) && (reply != nullptr || count == 0);
  if (answers) {
    for (int i = 0; i < count; ++i) reply[i] = faults_->readEeprom(eeprom_, EepromAddress(base, start, i));
  }
  if (tracing_) {
    Access access{AccessKind::ReadBlock, bus, start, answers ? 0 : kNoAnswer, count, {}};
    // Copied from the reply, so the trace shows the bytes with their faults, as the caller got
    // them.
    if (answers) access.data.assign(reply, reply + count);
    trace_.push_back(std::move(access));
  }
  return answers ? 1 : 0;
}

void Wall::recordWait(int milliseconds) {
  const Lock lock(lock_.mutex);
  if (tracing_) trace_.push_back(Wait(milliseconds));
}

Wall& TheWall() {
  // Built on first use, which is also when waits start to be recorded.
  static ProcessWall process;
  return process.wall;
}

}  // namespace sim
