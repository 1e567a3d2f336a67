// The bus side of the simulated wall: which device answers a bridge call, the
// open-drain read at the all-cabinets address, the EEPROM halves, the faults,
// and the trace.
//
// Nothing here allocates while tracing is off, so that benchmarks of the
// transfers measure the transfers alone.

#include <algorithm>
#include <chrono>
#include <cmath>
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

// Plays the devices behind the bridge: a call becomes reads or writes on the modelled cabinets and
// EEPROM, takes time on the wall's clock and leaves one trace entry. A bridge call takes the lock
// and checks its arguments and the connection. StartTransfer then fixes the time span, the
// addressed devices are visited unless busy, and EndTransfer moves the clock on. Busy periods are
// stored as absolute times on that clock, so they outlast the call that began them and end through
// later transfers and waits. A call that is refused before StartTransfer is traced but takes no
// bus time.
constexpr int kNotEeprom = -1;
// Works as a modulo only while the half size is a power of two.
constexpr unsigned kHalfOffsetMask = kEepromHalfSize - 1;
constexpr int kRandomBits = 32;
constexpr int kBitIndexShift = kRandomBits - 3;  // top three bits pick one of 8
constexpr int kGammaIndexMax = 0xFFFF;          // LutCount's range

// What an I2C transaction carries besides its data (see SimulatedWall.h).
constexpr int kAddressBytes = 1;
constexpr int kRegisterBytes = 2;  // register number or block start, high byte first
constexpr int kWriteHeaderBytes = kAddressBytes + kRegisterBytes;
constexpr int kReadHeaderBytes = kWriteHeaderBytes + kAddressBytes;  // the address again after the repeated start
constexpr int kBitsPerByte = 9;                                      // 8 data bits and the acknowledge
constexpr long long kNsPerMs = 1'000'000;
constexpr double kNsPerKhzBit = 1e6;  // one bit at 1 kHz

using Lock = std::lock_guard<std::mutex>;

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
  // Unsigned arithmetic keeps the wrap defined for odd starts too: start -1 with byte 0 is the
  // last byte of the half, and byte 1 is its first. The result stays inside the half that base
  // names.
  return base + static_cast<int>((static_cast<unsigned>(start) + static_cast<unsigned>(byte)) & kHalfOffsetMask);
}

std::uint8_t HighByte(int word) { return static_cast<std::uint8_t>((word >> 8) & 0xFF); }
std::uint8_t LowByte(int word) { return static_cast<std::uint8_t>(word & 0xFF); }
int LowWord(int value) { return value & 0xFFFF; }

// How long a write of this value keeps the cabinet busy, in ms; 0: not at all.
int BusyCycleMs(int number, std::uint16_t before, std::uint16_t value) {
  // The value before the write decides the rising edge: 0 to 1 starts such a cycle, 1 to 1 does
  // not. An entry whose edge condition fails does not end the search, so a later entry for the
  // same register can still match.
  for (const BusyCycle& cycle : kBusyCycles) {
    if (cycle.reg == number && (!cycle.risingEdgeOnly || (before == 0 && value != 0))) return cycle.milliseconds;
  }
  return 0;
}

// Calls visit on every present cabinet that listens at the bus address and
// is not busy in its cycle; a register number that does not fit the 16-bit
// field reaches none. A busy cabinet marks the transfer busy.
template <typename Visit>
int ForEachAddressed(std::vector<Cabinet>& cabinets, int bus, int number, long long nowNs, bool& busy, Visit visit) {
  // Returns how many cabinets were visited. The busy flag is only ever set here, so the caller has
  // to start it at false. At the all-cabinets address some cabinets may be busy while others are
  // visited, so a transfer can be both busy and successful.
  int reached = 0;
  if (!IsRegisterNumber(number)) return reached;
  const auto reach = [&](Cabinet& cabinet) {
    if (!cabinet.present()) return;
    if (cabinet.busyAt(nowNs)) {
      busy = true;
      return;
    }
    visit(cabinet);
    ++reached;
  };
  if (bus == kAllCabinetsBus) {
    std::for_each(cabinets.begin(), cabinets.end(), reach);
  } else if (bus % 2 == 0) {
    // A cabinet's bus address is twice its slave number, so id 3 listens at 2 * (kCabinetSlaveBase
    // + 3). Odd addresses are turned away above, because the division would otherwise map them
    // onto the cabinet just below.
    const int id = bus / 2 - kCabinetSlaveBase;
    if (id >= 0 && id < static_cast<int>(cabinets.size())) reach(cabinets[static_cast<std::size_t>(id)]);
  }
  return reached;
}

// Ties the wall to the platform's waits for as long as it lives. The wall is declared first, so it
// exists before the observer receives its address, and the destructor removes the observer before
// the wall goes. Copying is ruled out because the observer holds the address of this one wall.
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

BusTiming Limited(const BusTiming& timing) {
  BusTiming limited = timing;
  // A NaN would pass through clamp unchanged, so a value that is not finite falls back to the
  // default instead.
  limited.transferMs = std::isfinite(timing.transferMs) ? std::clamp(timing.transferMs, 0.0, kMaxTransferMs)
                                                        : BusTiming{}.transferMs;
  // StartTransfer divides by this rate, so the lower limit has to stay above zero.
  limited.busKhz = std::clamp(timing.busKhz, kMinBusKhz, kMaxBusKhz);
  return limited;
}

// Each number depends only on the seed and the count of draws, so equal seeds give equal noise and
// a copied source continues the same sequence. The 64-bit arithmetic is meant to wrap.
std::uint32_t NoiseSource::next() {
  constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
  ++draws;
  std::uint64_t z = seed + draws * kGolden;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> kRandomBits);
}

// Faults change only the byte handed out, never the stored one: 0x5A with mask 0x01 reads as 0x5B.
// Noise takes one draw per byte and a second one only on a hit, to pick the bit, so the noise
// depends on the order of reads. The address must already be in range.
std::uint8_t Wall::Impl::readEeprom(const std::vector<std::uint8_t>& eeprom, int address) {
  auto byte = eeprom[static_cast<std::size_t>(address)];
  if (!readFaults.empty()) {
    const auto fault = readFaults.find(address);
    if (fault != readFaults.end()) byte ^= fault->second;
  }
  if (noiseThreshold > 0 && noise.next() < noiseThreshold) {
    byte ^= static_cast<std::uint8_t>(1u << (noise.next() >> kBitIndexShift));
  }
  return byte;
}

// A lost write leaves the old byte in place without telling the caller. The fault is not used up,
// so further writes to the address are lost as well.
void Wall::Impl::writeEeprom(std::vector<std::uint8_t>& eeprom, int address, std::uint8_t value) const {
  if (lostWrites.empty() || lostWrites.count(address) == 0) eeprom[static_cast<std::size_t>(address)] = value;
}

bool Wall::Impl::Connected(const Wall& wall) {
  return wall.openDevice_ != kNoDevice && wall.settings_.bridgeAttached;
}

// Brings the clock up to real time without counting twice what waits and transfers have already
// added. If the clock was at 100 ms and a wait of 10 ms moved it to 110, then 12 ms of real time
// make it 112, while 9 ms leave it at 110. A negative realAtLastNs means there is no earlier
// reading, and the call then only sets the starting point.
void Wall::Impl::FollowRealTime(Wall& wall) {
  if (platform::IsVirtualTime()) return;
  using namespace std::chrono;
  const long long real = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  Impl& impl = *wall.faults_;
  if (impl.realAtLastNs >= 0) wall.clockNs_ = std::max(wall.clockNs_, impl.clockAtLastNs + real - impl.realAtLastNs);
  impl.realAtLastNs = real;
  impl.clockAtLastNs = wall.clockNs_;
}

// Only plans the time span; the clock stays at the start until EndTransfer. A word write has 3
// header and 2 data bytes, so 45 bits, which take 450,000 ns at 100 kHz on top of transferMs.
Wall::Impl::Transfer Wall::Impl::StartTransfer(Wall& wall, int busBytes) {
  FollowRealTime(wall);
  const BusTiming& timing = wall.settings_.bus;
  const long long ns = std::llround(timing.transferMs * static_cast<double>(kNsPerMs)) +
                       std::llround(busBytes * kBitsPerByte * kNsPerKhzBit / timing.busKhz);
  return {wall.clockNs_, wall.clockNs_ + ns, false};
}

// Runs with the wall's mutex held, so the platform calls below must not report a wait to the
// observer: recordWait takes the same mutex.
void Wall::Impl::EndTransfer(Wall& wall, const Transfer& transfer) {
  const long long ns = transfer.endNs - transfer.startNs;
  wall.clockNs_ = transfer.endNs;
  BusFigures& figures = wall.busFigures_;
  figures.busNs += ns;
  if (figures.firstStartNs < 0) figures.firstStartNs = transfer.startNs;
  figures.lastEndNs = transfer.endNs;
  if (transfer.busy) CountUp(wall.busyAccesses_);
  // The platform clock counts whole ms; the rest is carried to the next transfer.
  wall.unpassedNs_ += ns;
  // With transfers of 0.45 ms, the first two pass nothing; the third brings the sum to 1.35 ms,
  // passes 1 ms and keeps 0.35 ms.
  const auto passed = static_cast<int>(wall.unpassedNs_ / kNsPerMs);
  wall.unpassedNs_ -= passed * kNsPerMs;
  if (passed == 0) return;
  if (platform::IsVirtualTime()) {
    platform::PassVirtualTime(passed);
  } else {
    platform::SleepPrecisely(passed);
  }
}

Access Wall::Impl::Timed(Access access, const Transfer& transfer) {
  access.busy = transfer.busy;
  access.at = transfer.startNs;
  access.busNs = transfer.endNs - transfer.startNs;
  return access;
}

// Writes one value to the addressed cabinets and starts the busy cycles it causes. It may run
// several times within one transfer, so it adds to the transfer's busy flag and leaves the clock
// alone.
int Wall::Impl::WriteRegister(Wall& wall, int bus, int number, std::uint16_t value, Transfer& transfer) {
  Impl& faults = *wall.faults_;
  const bool lossy = number == reg::LutLoadSelect && value != 0 && faults.gammaLossUploads > 0;
  const auto take = [&](Cabinet& cabinet) {
    // Has to come before the write, which replaces the old value that the edge test needs.
    const int busyMs = wall.settings_.busyCycles ? BusyCycleMs(number, cabinet.reg(number), value) : 0;
    cabinet.write(number, value);
    // The cycle counts from the end of the transfer, when the device has the whole word.
    if (busyMs > 0) cabinet.busyUntilNs_ = transfer.endNs + busyMs * kNsPerMs;
    if (lossy) cabinet.gammaToLose_ = faults.gammaLossIndex;
  };
  const int reached = ForEachAddressed(wall.cabinets_, bus, number, transfer.startNs, transfer.busy, take);
  // Counted once per write, not per cabinet, so an upload to all cabinets uses up one loss. A
  // write that reached nobody uses up none.
  if (lossy && reached > 0) --faults.gammaLossUploads;
  return reached;
}

// Takes no lock, so the caller must hold it or own the wall alone. Primaries are not drawn here;
// reset does that afterwards, once the new cabinets exist.
void Wall::Impl::ResetModel(Wall& wall, const WallSettings& settings) {
  wall.settings_ = settings;
  wall.settings_.cabinetCount = std::clamp(settings.cabinetCount, 0, kMaxCabinets);
  // Staying below kNoBridge keeps a found bridge distinct from the search result for none.
  wall.settings_.bridgeIndex = std::clamp(settings.bridgeIndex, 0, transport::kNoBridge - 1);
  wall.settings_.light = Limited(settings.light);
  wall.settings_.bus = Limited(settings.bus);
  // Clearing first makes resize build new cabinets; resize alone would keep the old ones with
  // their registers.
  wall.cabinets_.clear();
  wall.cabinets_.resize(static_cast<std::size_t>(wall.settings_.cabinetCount));
  wall.eeprom_.assign(kEepromSize, kErasedByte);
  wall.openDevice_ = kNoDevice;
  wall.trace_.clear();
  wall.tracing_ = true;
  *wall.faults_ = Impl{};
  wall.clockNs_ = 0;
  wall.unpassedNs_ = 0;
  wall.eepromBusyUntilNs_ = 0;
  wall.busyAccesses_ = 0;
  wall.busFigures_ = {};
  wall.readingsTaken_ = 0;
}

// Used by copying and loading alike. The cabinets' busy times are absolute times on this clock, so
// clock and cabinets must be taken over together.
void Wall::Impl::TakeBusState(Wall& wall, const Wall& from) {
  wall.clockNs_ = from.clockNs_;
  wall.unpassedNs_ = from.unpassedNs_;
  wall.eepromBusyUntilNs_ = from.eepromBusyUntilNs_;
  wall.busyAccesses_ = from.busyAccesses_;
  wall.busFigures_ = from.busFigures_;
}

// Replaces the model but keeps this wall's trace and tracing switch. The loaded wall gives up its
// faults_ pointer and must not be used as a wall afterwards.
void Wall::Impl::TakeLoaded(Wall& wall, Wall& loaded) {
  wall.settings_ = loaded.settings_;
  wall.cabinets_ = std::move(loaded.cabinets_);
  wall.eeprom_ = std::move(loaded.eeprom_);
  wall.faults_ = std::move(loaded.faults_);
  wall.readingsTaken_ = loaded.readingsTaken_;
  TakeBusState(wall, loaded);
  // An open device survives only if the loaded wall has its bridge attached at the same index.
  if (!wall.settings_.bridgeAttached || wall.openDevice_ != wall.settings_.bridgeIndex) wall.openDevice_ = kNoDevice;
}

Wall::Wall() : faults_(std::make_shared<Impl>()) { reset(); }

// With no cabinets there are no primaries to draw, so DrawPrimaries is left out.
Wall::Wall(Empty) : faults_(std::make_shared<Impl>()) { Impl::ResetModel(*this, {.cabinetCount = 0}); }

// A copy is a wall of its own: its faults are not shared with the original.
Wall::Wall(const Wall& other)
    : settings_(other.settings_),
      cabinets_(other.cabinets_),
      eeprom_(other.eeprom_),
      openDevice_(other.openDevice_),
      trace_(other.trace_),
      tracing_(other.tracing_),
      faults_(std::make_shared<Impl>(*other.faults_)),
      readingsTaken_(other.readingsTaken_) {
  Impl::TakeBusState(*this, other);
}

// Neither wall is locked here, nor in the copy constructor, so no bridge call may run on either of
// them meanwhile.
Wall& Wall::operator=(const Wall& other) {
  if (this == &other) return *this;
  settings_ = other.settings_;
  cabinets_ = other.cabinets_;
  eeprom_ = other.eeprom_;
  openDevice_ = other.openDevice_;
  trace_ = other.trace_;
  tracing_ = other.tracing_;
  faults_ = std::make_shared<Impl>(*other.faults_);
  readingsTaken_ = other.readingsTaken_;
  Impl::TakeBusState(*this, other);
  return *this;
}

void Wall::reset(const WallSettings& settings) {
  const Lock lock(lock_.mutex);
  Impl::ResetModel(*this, settings);
  Impl::DrawPrimaries(*this);
}

// An unknown id throws std::out_of_range; a negative one becomes a huge index and throws too.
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

// Zero or fewer uploads switch the fault off, while an index out of range leaves an earlier
// setting as it was.
void Wall::injectGammaLoss(int uploads, int index) {
  if (index < 0 || index > kGammaIndexMax) return;
  faults_->gammaLossUploads = std::max(uploads, 0);
  faults_->gammaLossIndex = index;
}

void Wall::injectEepromNoise(unsigned seed, double probability) {
  faults_->noise = NoiseSource{seed, 0};
  // Written as a negation so that NaN also switches the noise off.
  if (!(probability > 0)) {
    faults_->noiseThreshold = 0;
  } else {
    faults_->noiseThreshold =
        static_cast<std::uint64_t>(std::min(probability, 1.0) * static_cast<double>(Impl::kNoiseDraws));
  }
}

// Gives the faults as they stand now: the gamma count is what remains, not what was injected. The
// noise seed is reported without the number of draws, so injecting it again starts the sequence
// over.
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

// Bytes that lost writes left stale in the EEPROM stay as they are. Resetting the whole Impl also
// drops the reading that FollowRealTime measures from.
void Wall::clearFaults() {
  *faults_ = Impl{};
  for (Cabinet& cabinet : cabinets_) cabinet.setPresent(true);
}

// Presence is not checked, so a cabinet that is silent on the bus still has its light computed.
Xyz Wall::emitted(int cabinet, int module, Drive drive) const {
  if (cabinet < 0 || cabinet >= cabinetCount() || module < 0 || module >= kModulesPerCabinet) return {};
  const Cabinet& shown = cabinets_[static_cast<std::size_t>(cabinet)];
  return Emitted(shown.primaries(module), shown.shownGains(module), drive);
}

// One entry point serves two calls: kSearchBridges asks for the bridge's index, any other number
// tries to open that device. A failed open leaves an already open device open, and the trace entry
// does not show the failure.
int Wall::enumerate(int n) {
  const Lock lock(lock_.mutex);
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
  const Lock lock(lock_.mutex);
  // The first test keeps a call with kNoDevice from counting as a close when nothing is open.
  const bool closes = openDevice_ != Impl::kNoDevice && index == openDevice_;
  if (closes) openDevice_ = Impl::kNoDevice;
  if (tracing_) trace_.push_back(Close(index));
  return closes ? 1 : 0;
}

int Wall::setFpga(int bus, int reg, const unsigned char* data, int length) {
  const Lock lock(lock_.mutex);
  if (length != kWordBytes || data == nullptr) {
    if (tracing_) {
      Access access{AccessKind::WriteWord, bus, reg, 0, length, {}};
      // Raw bytes are copied only for a plausible length, so a wild one does not read far beyond
      // the caller's buffer.
      if (data != nullptr && length > 0 && length <= kMaxBlockEntries) access.data.assign(data, data + length);
      trace_.push_back(std::move(access));
    }
    return 0;
  }
  // The high byte comes first: 0x01 0x2C is 300.
  const auto value = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  if (!Impl::Connected(*this)) {
    if (tracing_) trace_.push_back(Write(bus, reg, value));
    return 0;
  }
  Impl::Transfer transfer = Impl::StartTransfer(*this, kWriteHeaderBytes + length);
  const int reached = Impl::WriteRegister(*this, bus, reg, value, transfer);
  Impl::EndTransfer(*this, transfer);
  if (tracing_) trace_.push_back(Impl::Timed(Write(bus, reg, value), transfer));
  // One cabinet that took the word is enough, even if others were busy and the trace says so.
  return reached > 0 ? 1 : 0;
}

// The reply needs room for kWordReplySize bytes and stays untouched when nobody answers. kNoAnswer
// is negative, so it cannot be confused with a 16-bit word.
int Wall::getFpga(int bus, int reg, unsigned char* reply) {
  const Lock lock(lock_.mutex);
  if (!Impl::Connected(*this) || reply == nullptr) {
    if (tracing_) trace_.push_back(Read(bus, reg, kNoAnswer));
    return 0;
  }
  Impl::Transfer transfer = Impl::StartTransfer(*this, kReadHeaderBytes + kWordBytes);
  int value = kNoAnswer;
  // Open drain: a 0 from any cabinet pulls the bit low for all.
  int combined = 0xFFFF;
  // Answers of 0x00F0 and 0x0F30 combine to 0x0030. Busy cabinets add nothing.
  const auto answer = [&](const Cabinet& cabinet) { combined &= cabinet.read(reg); };
  if (ForEachAddressed(cabinets_, bus, reg, transfer.startNs, transfer.busy, answer) > 0) {
    value = combined;
    reply[0] = HighByte(value);
    reply[1] = LowByte(value);
    std::fill(reply + kWordBytes, reply + kWordReplySize, kUnusedFill);
  }
  Impl::EndTransfer(*this, transfer);
  if (tracing_) trace_.push_back(Impl::Timed(Read(bus, reg, value), transfer));
  return value == kNoAnswer ? 0 : 1;
}

int Wall::setFpgaWords(int bus, int start, const int* words, int count) {
  const Lock lock(lock_.mutex);
  // A null pointer is accepted for an empty block, which still counts as a transfer.
  const bool valid = IsBlockCount(count) && (words != nullptr || count == 0);
  Access access{AccessKind::WriteBlock, bus, start, 0, count, {}};
  if (tracing_ && valid) std::transform(words, words + count, std::back_inserter(access.data), LowWord);
  if (!valid || !Impl::Connected(*this)) {
    if (tracing_) trace_.push_back(std::move(access));
    return 0;
  }
  Impl::Transfer transfer = Impl::StartTransfer(*this, kWriteHeaderBytes + kWordBytes * count);
  int reached = 0;
  const int base = EepromBase(bus);
  if (base != kNotEeprom) {
    // One busy time serves both halves, so a write to either blocks the other. A busy EEPROM loses
    // the whole block.
    if (eepromBusyUntilNs_ > transfer.startNs) {
      transfer.busy = true;
    } else {
      // Each word takes two bytes, high byte first: 0x1234 at start 10 puts 0x12 at 10 and 0x34 at
      // 11.
      for (int i = 0; i < count; ++i) {
        faults_->writeEeprom(eeprom_, EepromAddress(base, start, kWordBytes * i), HighByte(words[i]));
        faults_->writeEeprom(eeprom_, EepromAddress(base, start, kWordBytes * i + 1), LowByte(words[i]));
      }
      if (count > 0 && settings_.busyCycles) eepromBusyUntilNs_ = transfer.endNs + kEepromWriteCycleMs * kNsPerMs;
      // Success means that the EEPROM took the block, even if it was empty or some of its bytes
      // are lost writes.
      reached = 1;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      // The register number does not advance: the words go to the same register one after another,
      // and the last one decides the result. An empty block reaches nobody and returns 0.
      reached = Impl::WriteRegister(*this, bus, start, static_cast<std::uint16_t>(words[i]), transfer);
    }
  }
  Impl::EndTransfer(*this, transfer);
  if (tracing_) trace_.push_back(Impl::Timed(std::move(access), transfer));
  return reached > 0 ? 1 : 0;
}

// Only the EEPROM answers block reads; a cabinet's address is refused before any bus time passes.
// The value stays kNoAnswer until bytes have been delivered.
int Wall::getFpgaBytes(int bus, int start, unsigned char* reply, int count) {
  const Lock lock(lock_.mutex);
  const int base = EepromBase(bus);
  Access access{AccessKind::ReadBlock, bus, start, kNoAnswer, count, {}};
  if (!Impl::Connected(*this) || base == kNotEeprom || !IsBlockCount(count) || (reply == nullptr && count != 0)) {
    if (tracing_) trace_.push_back(std::move(access));
    return 0;
  }
  Impl::Transfer transfer = Impl::StartTransfer(*this, kReadHeaderBytes + count);
  transfer.busy = eepromBusyUntilNs_ > transfer.startNs;
  if (!transfer.busy) {
    for (int i = 0; i < count; ++i) reply[i] = faults_->readEeprom(eeprom_, EepromAddress(base, start, i));
    access.value = 0;
    // Copied from the reply, so the trace holds the bytes with their faults, as the caller got
    // them.
    if (tracing_) access.data.assign(reply, reply + count);
  }
  Impl::EndTransfer(*this, transfer);
  if (tracing_) trace_.push_back(Impl::Timed(std::move(access), transfer));
  return transfer.busy ? 0 : 1;
}

// Waiting moves the clock on, which is how busy cycles run out between transfers.
void Wall::recordWait(int milliseconds) {
  const Lock lock(lock_.mutex);
  clockNs_ += milliseconds * kNsPerMs;
  if (tracing_) trace_.push_back(Wait(milliseconds));
}

Wall& TheWall() {
  // Built on the first call, so waits before that are not recorded.
  static ProcessWall process;
  return process.wall;
}

}  // namespace sim
