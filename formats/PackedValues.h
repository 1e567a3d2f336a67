#pragma once
// Values the controller packs into one register or one result: module gains
// in a pair gain word, ReadModuleGain's decimal groups, the PC record.

namespace formats {

// A cabinet holds 24 modules; modules 2k and 2k + 1 share one pair gain word
// per colour.
constexpr int kModulesPerCabinet = 24;
constexpr int kModulesPerPair = 2;

// A gain is 7 bits; a pair gain word holds the even module in bits 13..7 and
// the odd one in bits 6..0. Reads of gain and matrix registers keep 14 bits.
constexpr int kGainBits = 7;
constexpr int kGainMask = 0x7F;
constexpr int kEvenGainMask = 0x3F80;
constexpr int kPairWordMask = 0x3FFF;
constexpr int kMaxGain = 127;

struct ModuleGains {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const ModuleGains&, const ModuleGains&) = default;
};

// A module gain fits its 7 bits of a pair gain word.
constexpr bool IsGain(int gain) { return gain >= 0 && gain <= kMaxGain; }

constexpr bool IsOddModule(int module) { return (module & 1) != 0; }

// A module's gain within a pair gain word.
constexpr int ModuleGainOf(int word, int module) {
  return IsOddModule(module) ? word & kGainMask : (word & kEvenGainMask) >> kGainBits;
}

// The word of a pair from its even and odd module's gains (0..127).
constexpr int PairWordOf(int evenGain, int oddGain) { return (evenGain << kGainBits) | (oddGain & kGainMask); }

// The word with the module's half set to gain (0..127) and its neighbour's
// half kept as it was.
constexpr int WithModuleGain(int word, int module, int gain) {
  return IsOddModule(module) ? (word & kEvenGainMask) | gain : (gain << kGainBits) | (word & kGainMask);
}

// ReadModuleGain's result: three decimal groups of three digits, each 100 +
// a gain, red in the millions, green in the thousands, blue in the units.
constexpr int kPackedGainBase = 100100100;
constexpr int kPackedGainGroup = 1000;
constexpr int kPackedGainOffset = 100;

constexpr int PackModuleGains(const ModuleGains& gains) {
  return kPackedGainBase + (gains.red * kPackedGainGroup + gains.green) * kPackedGainGroup + gains.blue;
}

constexpr ModuleGains UnpackModuleGains(int packed) {
  return {packed / kPackedGainGroup / kPackedGainGroup - kPackedGainOffset,
          packed / kPackedGainGroup % kPackedGainGroup - kPackedGainOffset,
          packed % kPackedGainGroup - kPackedGainOffset};
}

// ReadCabinetPC's result: year << 24 | month << 16 | number; 0 when the
// record is not valid (a valid one has a month of 1 to 12).
struct PcRecord {
  int year = 0;
  int month = 0;
  int number = 0;
};

constexpr int kPackedYearShift = 24;
constexpr int kPackedMonthShift = 16;
constexpr int kPackedFieldMask = 0xFF;
constexpr int kPackedNumberMask = (1 << kPackedMonthShift) - 1;

constexpr int PackPcRecord(const PcRecord& record) {
  return record.year << kPackedYearShift | record.month << kPackedMonthShift | record.number;
}

constexpr PcRecord UnpackPcRecord(int packed) {
  return {(packed >> kPackedYearShift) & kPackedFieldMask, (packed >> kPackedMonthShift) & kPackedFieldMask,
          packed & kPackedNumberMask};
}

}  // namespace formats
