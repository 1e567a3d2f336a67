#pragma once
// The simulated wall behind the bridge functions of transport/Tavlink.h: a
// model of cabinets and the controller EEPROM that answers as the hardware
// does, with a trace of every call and wait, seeded faults, and a state file.
//
// Bus model:
//  - cabinet n (0 <= n < cabinetCount, at most 112) answers at slave n + 16,
//    bus address 2 * (n + 16); every present cabinet also listens at slave 9
//    (bus 18). A read at bus 18 gives the bitwise AND of the replies of all
//    present cabinets (open-drain bus); a missing cabinet leaves the reply
//    untouched, so when nobody answers the caller's zeroed buffer stays 0.
//  - GetFPGA fills reply bytes 2..15 with kUnusedFill: a caller must not use them.
//  - EEPROM: bus 0xA0 and 0xA2, each a 64 KiB device that rolls over within
//    itself. Erased state 0xFF.
//  - Register calls reach the wall only while the bridge device is open
//    (EnumerateSMSCUSB2IIC(index) after a search); they are traced regardless.
//  - Bus time: each register and block call takes the bridge's fixed cost
//    per transfer (a USB round trip) plus 9 bit times (8 bits and the
//    acknowledge) per byte on the I2C bus. The bytes each call carries:
//      SetFPGA   address, register high, register low, the data bytes: 3 + length
//      GetFPGA   address, register high, register low, repeated start,
//                address, value high, value low: 6
//      SetFPGAW  address, start high, start low, 2 per word: 3 + 2 count
//      GetFPGAW  address, start high, start low, repeated start, address,
//                the bytes: 4 + count
//    Start and stop conditions are left out. Search, open and close are the
//    bridge's own and take no bus time. The wall's clock advances by the bus
//    time and by every wait the platform clock makes; virtual time advances
//    by the bus time as well, real time sleeps it.
//  - Busy devices (when the settings ask for them): a write that starts an internal cycle (the busy table in
//    sim/CabinetRegisters.h) makes every cabinet it reaches, or the EEPROM,
//    busy for that cycle from the end of the transfer. A transfer to a busy
//    device is not acknowledged: a write is lost, a read leaves the reply
//    untouched. The wall counts such transfers and marks them in the trace.
//
// Cabinet model (registers are 16 bits):
//  - FlashCommand (147): writing 2 then 0 opens the flash bracket, 3 then 0
//    closes it. Stores made while the bracket is closed are rejected (counted).
//  - GainStoreStrobe (304), on its rising edge (0 -> non-zero): stores Matrix0,
//    Matrix4, Matrix8 (86, 90, 94) as the red, green, blue pair gain words of
//    the page in PageSelect (141).
//  - PairGainRed/Green/Blue (306, 310, 314) read the selected page's words.
//  - RecordStoreStrobe (320), rising edge: stores SerialWrite0..7 (326..333),
//    PcDateWrite (336) and PcNumberWrite (337) into the selected page's record;
//    SerialRead0..7 (342..349), PcDateRead (352), PcNumberRead (353) read it.
//  - ApplyChanges (388), rising edge: the stored pages become the displayed ones.
//  - Unwritten flash pages read as erased: every word 0xFFFF.
//  - EnableStatus (19) reads 1 on a present cabinet unless set otherwise.
//  - Gamma uploads: a non-zero mask written to LutLoadSelect (1) starts an
//    upload (received checksum and count reset to 0); every word written to a
//    data port whose mask bit is set (target 132/134/136: bits 1/2/4; device
//    152/155/158: bits 8/16/32) is XORed into LutChecksum (354), counted in
//    LutCount (355) and stored in the table chosen by the select register
//    (TargetGammaSelect 129, DeviceGammaSelect 150) at position count - 1.
//    A block write to a register streams each word to that register.
//  - Counters (applies, stores, uploads) stop at INT_MAX rather than wrap.
//  - Page numbers are those PageSelect can hold, 0 .. 65535.
//
// What the screen shows (the gains of the light model, sim/Light.h):
//  - Normally each module shows its gains from its even gain page as the last
//    ApplyChanges edge made it visible (erased pages: 127 each); what has
//    been stored since is not seen until the next edge.
//  - Preview: a write to the live matrix (Matrix0 .. Matrix8) while the flash
//    bracket is open puts the cabinet's live matrix on screen. Every module
//    of the cabinet then shows the diagonal, read as pair gain words: red
//    from Matrix0, green from Matrix4, blue from Matrix8, the even module
//    bits 13..7, the odd one bits 6..0 (so LumitrimPreview's words give
//    every module its gains). The other six entries do not enter the light.
//    The preview follows later writes to the matrix and ends with the next
//    gain store that lands (a store strobe inside the open bracket) or the
//    next ApplyChanges edge. Matrix writes outside the bracket (the matrix
//    put back after a store) start none.
//
// Threads: save() and stateText() may run on another thread than the bridge
// calls (a Ctrl-C handler): they wait for the call in progress and see every
// call whole. The rest of the control API belongs to one thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Light.h"
#include "sim/RegisterFile.h"
#include "sim/Trace.h"
#include "transport/Tavlink.h"

namespace sim {

constexpr std::uint8_t kUnusedFill = 0xA5;
constexpr int kMaxCabinets = 112;  // slaves 16..127
constexpr int kRegisterCount = RegisterFile::kCount;
constexpr int kPageCount = 0x10000;  // what PageSelect can select
constexpr int kModulesPerCabinet = 24;  // the model's own, as its gains and XYZ (Light.h)
constexpr int kGammaEntries = 4096;
constexpr int kGammaSelects = 8;  // select register values 0..7
constexpr int kColours = 3;

// The bridge's timing: its fixed cost per transfer and the I2C clock.
struct BusTiming {
  double transferMs = 1.0;  // a full-speed USB round trip
  int busKhz = 100;         // standard-mode I2C
  friend bool operator==(const BusTiming&, const BusTiming&) = default;
};
constexpr double kMaxTransferMs = 1000;
constexpr int kMinBusKhz = 1;
constexpr int kMaxBusKhz = 3400;  // high-speed mode
// The timing brought into those limits (a transfer cost that is not a
// number: the default).
TAVLINK_API BusTiming Limited(const BusTiming& timing);

// The bus's own time in a run of transfers, on the wall's clock (ns).
struct BusFigures {
  long long busNs = 0;          // sum of the transfers' own time
  long long firstStartNs = -1;  // the first transfer's start; -1: none yet
  long long lastEndNs = 0;      // the last transfer's end
};

struct WallSettings {
  int cabinetCount = 96;
  bool bridgeAttached = true;
  int bridgeIndex = 0;  // what a search returns
  LightSettings light{};  // the spread the modules' primaries are drawn from
  BusTiming bus{};
  // Devices busy in the cycles that writes start (off: every transfer is
  // taken at once, for tests of single transfers).
  bool busyCycles = false;
};

// What an unwritten flash word reads as.
constexpr std::uint16_t kErasedWord = 0xFFFF;

// One flash page: three pair gain words and a record.
struct FlashPage {
  std::array<std::uint16_t, 3> gainWords{kErasedWord, kErasedWord, kErasedWord};  // red, green, blue
  std::array<std::uint16_t, 8> serialWords{kErasedWord, kErasedWord, kErasedWord, kErasedWord,
                                           kErasedWord, kErasedWord, kErasedWord, kErasedWord};
  std::uint16_t pcDate = kErasedWord;
  std::uint16_t pcNumber = kErasedWord;
  friend bool operator==(const FlashPage&, const FlashPage&) = default;
};

using GammaTable = std::array<std::uint16_t, kGammaEntries>;

class TAVLINK_API Cabinet {
 public:
  Cabinet();

  bool present() const { return present_; }
  void setPresent(bool present) { present_ = present; }

  // Register file: the value last written (special read registers excepted).
  std::uint16_t reg(int number) const;
  void setReg(int number, std::uint16_t value);
  // What a read of the register answers, side-effect free.
  std::uint16_t readValue(int number) const;

  // Stored flash pages (erased when never written); numbers outside
  // 0 .. kPageCount - 1 hold nothing.
  FlashPage page(int number) const;
  void setPage(int number, const FlashPage& page);
  // Pair gain words of a page: red, green, blue.
  std::array<std::uint16_t, 3> gainWords(int page) const;
  void setGainWords(int page, std::array<std::uint16_t, 3> words);
  // A module's gains from its even gain page (bits 13..7 even, 6..0 odd).
  Gains moduleGains(int module) const;
  // Sets the module's half of the words in pages 2k and 2k + 1.
  void setModuleGains(int module, Gains gains);
  // Pages as the screen shows them since the last ApplyChanges edge.
  std::array<std::uint16_t, 3> displayedGainWords(int page) const;
  int applyCount() const { return applyCount_; }

  // Light: the module's primaries, and the gains the screen shows for it
  // (the live matrix while previewing, otherwise the displayed pages).
  const Primaries& primaries(int module) const;
  void setPrimaries(int module, const Primaries& primaries);
  Gains shownGains(int module) const;
  bool previewing() const { return previewing_; }

  std::array<std::uint16_t, 9> matrix() const;  // live matrix, registers 86..94
  bool flashOpen() const { return flashOpen_; }
  int storesAccepted() const { return storesAccepted_; }
  int storesRejected() const { return storesRejected_; }

  // Gamma tables as received, by select register value and colour (all 0
  // when never uploaded).
  const GammaTable& deviceGamma(int select, int colour) const;
  const GammaTable& targetGamma(int select, int colour) const;
  int gammaUploads() const { return gammaUploads_; }

  // Bus side, used by the bridge functions.
  void write(int number, std::uint16_t value);
  std::uint16_t read(int number) const { return readValue(number); }
  // Still in the cycle a write started, at this time on the wall's clock.
  bool busyAt(long long ns) const { return busyUntilNs_ > ns; }

 private:
  friend class Wall;
  void storeGains();
  void storeRecord();
  void streamGamma(int port, std::uint16_t value);
  const GammaTable& gamma(bool device, int select, int colour) const;

  bool present_ = true;
  RegisterFile registers_;
  std::map<int, FlashPage> pages_;
  std::map<int, FlashPage> displayed_;
  std::array<Primaries, kModulesPerCabinet> primaries_{};
  bool previewing_ = false;
  int applyCount_ = 0;
  bool flashOpen_ = false;
  int flashArmed_ = 0;  // 2 or 3 written, waiting for the 0
  int storesAccepted_ = 0;
  int storesRejected_ = 0;
  int gammaUploads_ = 0;
  int gammaToLose_ = -1;  // index of the value the current upload drops
  long long busyUntilNs_ = 0;  // on the wall's clock
  // Received tables by GammaKey (device tables first), only those uploaded.
  std::map<int, GammaTable> gamma_;
};

// An EEPROM byte that reads back wrong: the stored byte XOR mask.
struct EepromReadFault {
  int address = 0;
  std::uint8_t mask = 0;
  friend bool operator==(const EepromReadFault&, const EepromReadFault&) = default;
};

// The seeded faults that are set, as Wall::faults() lists them.
struct Faults {
  std::vector<EepromReadFault> eepromReadFaults;  // ascending addresses
  std::vector<int> eepromLostWrites;              // ascending addresses
  int gammaLossUploads = 0;                       // uploads still to lose a value
  int gammaLossIndex = kGammaEntries - 1;         // which value they lose
  double eepromNoise = 0;                         // bit flip probability per byte read; 0: none
  unsigned eepromNoiseSeed = 0;
  std::vector<int> silentCabinets;                // cabinets that do not answer, ascending
  bool any() const {
    return !eepromReadFaults.empty() || !eepromLostWrites.empty() || gammaLossUploads > 0 || eepromNoise > 0 ||
           !silentCabinets.empty();
  }
  friend bool operator==(const Faults&, const Faults&) = default;
};

class TAVLINK_API Wall {
 public:
  Wall();
  Wall(const Wall& other);
  Wall& operator=(const Wall& other);

  // A fresh wall: settings applied (out-of-range values brought into their
  // limits), every cabinet present and erased, the primaries drawn, the
  // EEPROM erased, no device open, trace cleared and tracing on, faults
  // cleared.
  void reset(const WallSettings& settings = {});
  const WallSettings& settings() const { return settings_; }
  void setBridgeAttached(bool attached) { settings_.bridgeAttached = attached; }

  int cabinetCount() const { return settings_.cabinetCount; }
  Cabinet& cabinet(int id);
  const Cabinet& cabinet(int id) const;
  // A cabinet that does not answer on the bus (a fault that faults() lists);
  // its screen still shows what it held.
  void setCabinetPresent(int id, bool present);
  int openDevice() const { return openDevice_; }  // -1 when none

  // The light a module emits at this drive (sim/Light.h); nothing for a
  // cabinet or module the wall does not have.
  Xyz emitted(int cabinet, int module, Drive drive) const;

  // EEPROM contents, 131,072 bytes.
  std::vector<std::uint8_t>& eeprom() { return eeprom_; }
  const std::vector<std::uint8_t>& eeprom() const { return eeprom_; }

  // The wall's clock (ns): bus time and waits since the wall was reset or
  // loaded. Busy cycles run on it.
  long long clockNs() const { return clockNs_; }
  // Transfers to a busy device, lost or unanswered (kept in the state file).
  int busyAccesses() const { return busyAccesses_; }
  // Bus time since the wall was reset or loaded, or the figures cleared.
  const BusFigures& busFigures() const { return busFigures_; }
  void clearBusFigures() { busFigures_ = {}; }

  // Readings a colorimeter has taken of the wall (kept in the state file):
  // where the instrument's noise goes on, so that no two readings share it.
  std::uint64_t readingsTaken() const { return readingsTaken_; }
  void countReadings(std::uint64_t count) { readingsTaken_ += count; }

  // Trace of bridge calls and clock waits, oldest first.
  const Trace& trace() const { return trace_; }
  void clearTrace() { trace_.clear(); }
  void setTracing(bool on) { tracing_ = on; }

  // Seeded faults (cleared by reset and clearFaults, kept in the state file):
  // a read of this EEPROM byte returns it XOR mask;
  void injectEepromReadFault(int address, std::uint8_t mask);
  // a write of this EEPROM byte reports nothing and does not land;
  void injectEepromLostWrite(int address);
  // the next `uploads` gamma uploads drop the value at `index` (0 .. 65535);
  void injectGammaLoss(int uploads, int index = kGammaEntries - 1);
  // every EEPROM byte read flips one bit with this probability, seeded.
  void injectEepromNoise(unsigned seed, double probability);
  // The faults set, silent cabinets included; clearFaults removes them all
  // and makes every cabinet answer again.
  Faults faults() const;
  void clearFaults();

  // The whole wall (settings, cabinets, light, EEPROM, faults) to and from a
  // text file. A load that fails leaves the wall as it was.
  bool save(const std::string& path) const;
  bool load(const std::string& path);
  // The same as text.
  std::string stateText() const;
  bool loadStateText(std::string_view text);

  // Bridge functions' bodies.
  int enumerate(int n);
  int closeDevice(int index);
  int setFpga(int bus, int reg, const unsigned char* data, int length);
  int getFpga(int bus, int reg, unsigned char* reply);
  int setFpgaWords(int bus, int start, const int* words, int count);
  int getFpgaBytes(int bus, int start, unsigned char* reply, int count);
  void recordWait(int milliseconds);

 private:
  struct Impl;
  struct Empty {};
  // A wall of no cabinets, for a load to fill.
  explicit Wall(Empty);
  // Serialises the bridge calls with saving; each copy of a wall has its own.
  struct CallLock {
    std::mutex mutex;
    CallLock() = default;
    CallLock(const CallLock&) {}
    CallLock& operator=(const CallLock&) { return *this; }
  };

  WallSettings settings_;
  std::vector<Cabinet> cabinets_;
  std::vector<std::uint8_t> eeprom_;
  int openDevice_ = -1;
  Trace trace_;
  bool tracing_ = true;
  std::shared_ptr<Impl> faults_;
  long long clockNs_ = 0;
  long long unpassedNs_ = 0;  // bus time not yet passed on to the platform clock
  long long eepromBusyUntilNs_ = 0;
  int busyAccesses_ = 0;
  BusFigures busFigures_;
  std::uint64_t readingsTaken_ = 0;
  mutable CallLock lock_;
};

// The process's one wall, behind the bridge functions.
TAVLINK_API Wall& TheWall();

}  // namespace sim
