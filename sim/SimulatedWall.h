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

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/Trace.h"
#include "transport/Tavlink.h"

namespace sim {

constexpr std::uint8_t kUnusedFill = 0xA5;
constexpr int kMaxCabinets = 112;  // slaves 16..127
constexpr int kRegisterCount = 0x10000;
constexpr int kModulesPerCabinet = 24;
constexpr int kGammaEntries = 4096;
constexpr int kGammaSelects = 8;  // select register values 0..7
constexpr int kColours = 3;

struct WallSettings {
  int cabinetCount = 96;
  bool bridgeAttached = true;
  int bridgeIndex = 0;  // what a search returns
};

struct Gains {
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const Gains&, const Gains&) = default;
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

  // Stored flash pages (erased when never written).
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

  std::array<std::uint16_t, 9> matrix() const;  // live matrix, registers 86..94
  bool flashOpen() const { return flashOpen_; }
  int storesAccepted() const { return storesAccepted_; }
  int storesRejected() const { return storesRejected_; }

  // Gamma tables as received, by select register value and colour.
  const GammaTable& deviceGamma(int select, int colour) const;
  const GammaTable& targetGamma(int select, int colour) const;
  int gammaUploads() const { return gammaUploads_; }

  // Bus side, used by the bridge functions.
  void write(int number, std::uint16_t value);
  std::uint16_t read(int number) const { return readValue(number); }

 private:
  friend class Wall;
  void storeGains();
  void storeRecord();
  void streamGamma(int port, std::uint16_t value);

  bool present_ = true;
  std::vector<std::uint16_t> registers_;
  std::map<int, FlashPage> pages_;
  std::map<int, FlashPage> displayed_;
  int applyCount_ = 0;
  bool flashOpen_ = false;
  int flashArmed_ = 0;  // 2 or 3 written, waiting for the 0
  int storesAccepted_ = 0;
  int storesRejected_ = 0;
  int gammaUploads_ = 0;
  int gammaToLose_ = -1;  // index of the value the current upload drops
  std::array<std::array<GammaTable, kColours>, kGammaSelects> deviceGamma_{};
  std::array<std::array<GammaTable, kColours>, kGammaSelects> targetGamma_{};
};

class TAVLINK_API Wall {
 public:
  Wall();

  // A fresh wall: settings applied, every cabinet present and erased, the
  // EEPROM erased, no device open, trace cleared and tracing on, faults
  // cleared.
  void reset(const WallSettings& settings = {});
  const WallSettings& settings() const { return settings_; }
  void setBridgeAttached(bool attached) { settings_.bridgeAttached = attached; }

  int cabinetCount() const { return settings_.cabinetCount; }
  Cabinet& cabinet(int id);
  const Cabinet& cabinet(int id) const;
  void setCabinetPresent(int id, bool present);
  int openDevice() const { return openDevice_; }  // -1 when none

  // EEPROM contents, 131,072 bytes.
  std::vector<std::uint8_t>& eeprom() { return eeprom_; }
  const std::vector<std::uint8_t>& eeprom() const { return eeprom_; }

  // Trace of bridge calls and clock waits, oldest first.
  const Trace& trace() const { return trace_; }
  void clearTrace() { trace_.clear(); }
  void setTracing(bool on) { tracing_ = on; }

  // Seeded faults (cleared by reset):
  // a read of this EEPROM byte returns it XOR mask;
  void injectEepromReadFault(int address, std::uint8_t mask);
  // a write of this EEPROM byte reports nothing and does not land;
  void injectEepromLostWrite(int address);
  // the next `uploads` gamma uploads drop the value at `index`;
  void injectGammaLoss(int uploads, int index = kGammaEntries - 1);
  // every EEPROM byte read flips one bit with this probability, seeded.
  void injectEepromNoise(unsigned seed, double probability);

  // The whole wall (settings, cabinets, EEPROM) to and from a text file.
  bool save(const std::string& path) const;
  bool load(const std::string& path);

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
  WallSettings settings_;
  std::vector<Cabinet> cabinets_;
  std::vector<std::uint8_t> eeprom_;
  int openDevice_ = -1;
  Trace trace_;
  bool tracing_ = true;
  std::shared_ptr<Impl> faults_;
};

// The process's one wall, behind the bridge functions.
TAVLINK_API Wall& TheWall();

}  // namespace sim
