#pragma once
// The controller's EEPROM image: every section, field offset and size in one
// table, shared by the parser and the image writer.
//
// All offsets are bytes from the start of the section (the main header's from
// the start of the image); multi-byte fields are little-endian and unsigned.
// Sections sit wherever the main header points.

#include <cstdint>

namespace quillon::image {

// A fixed field: its offset in its section and its size in bytes.
struct Field {
  int offset;
  int size;
};

constexpr int kImageSize = 131072;
// What an erased EEPROM byte holds.
constexpr unsigned char kErased = 0xFF;

// Main header, at offset 0.
namespace header {
constexpr Field Flags{0, 1};
constexpr Field VersionOffset{1, 3};
constexpr Field DGAM0Offset{4, 3};
constexpr Field DGAM1Offset{7, 3};
constexpr Field TGAM1Offset{10, 3};
constexpr Field ModeHeaderOffset{13, 3};
constexpr Field Checksum{16, 3};  // XOR of the flags and the five offsets
constexpr int Size = 19;

// Flags: which sections are present. Bits 5..7 are covered by the checksum only.
constexpr int HasVersion = 1 << 0;
constexpr int HasDGAM0 = 1 << 1;
constexpr int HasDGAM1 = 1 << 2;
constexpr int HasTGAM1 = 1 << 3;
constexpr int HasModes = 1 << 4;

// The gamma sets in the order the parser and the object keep them: device
// gamma #0, device gamma #1, target gamma #1.
constexpr Field GammaOffsets[] = {DGAM0Offset, DGAM1Offset, TGAM1Offset};
constexpr int GammaFlags[] = {HasDGAM0, HasDGAM1, HasTGAM1};
}  // namespace header

// Version section: L, L text bytes, checksum (XOR of L and the text bytes).
// CheckVersion reads it at the fixed EEPROM offset kFixedOffset, whatever the
// main header says.
namespace version {
constexpr Field Length{0, 1};
constexpr int TextOffset = 1;
constexpr int MaxLength = 255;
constexpr int ChecksumSize = 1;
constexpr int ChecksumOffset(int length) { return TextOffset + length; }
constexpr int Size(int length) { return ChecksumOffset(length) + ChecksumSize; }
constexpr int kFixedOffset = 20;
}  // namespace version

// Gamma section: three colour blocks (red, green, blue), one after the other.
// A gamma value is 18 bits: the _H entry holds bits 17..2, and each _L entry
// packs bits 1..0 of eight consecutive values, value 8k + j in bits 2j, 2j + 1.
namespace gamma {
constexpr int EntrySize = 2;
constexpr int HighEntries = 4096;
constexpr int LowEntries = 512;
constexpr int ValuesPerLowEntry = 8;
constexpr int LowBitsPerValue = 2;
constexpr int LowBitsMask = (1 << LowBitsPerValue) - 1;
constexpr int ValueBits = 18;
constexpr int MaxValue = (1 << ValueBits) - 1;  // a combined value

constexpr Field High{0, HighEntries* EntrySize};
constexpr Field HighChecksum{High.offset + High.size, 2};  // XOR of the _H entries
constexpr Field Low{HighChecksum.offset + HighChecksum.size, LowEntries* EntrySize};
constexpr Field LowChecksum{Low.offset + Low.size, 2};  // XOR of the _L entries
constexpr int ColourBlockSize = LowChecksum.offset + LowChecksum.size;
constexpr int Colours = 3;
constexpr int Size = Colours * ColourBlockSize;
static_assert(ColourBlockSize == 9220 && Size == 27660);
static_assert(HighEntries == LowEntries * ValuesPerLowEntry);
constexpr int Sets = 3;
}  // namespace gamma

// Mode header: C, then C mode record offsets, then the checksum (XOR of C and
// the offsets).
namespace mode_header {
constexpr Field Count{0, 1};
constexpr int OffsetsOffset = 1;
constexpr int OffsetSize = 3;
constexpr int ChecksumSize = 3;
constexpr int MaxModes = 10;  // room in the object
constexpr int ChecksumOffset(int count) { return OffsetsOffset + OffsetSize * count; }
constexpr int Size(int count) { return ChecksumOffset(count) + ChecksumSize; }
}  // namespace mode_header

// Mode record: descriptor, flags, name and N, covered by the header checksum;
// then N register writes, covered by the data checksum (XOR of register XOR
// value over the writes).
namespace mode {
constexpr Field Descriptor{0, 5};
constexpr Field Flags{5, 1};
constexpr Field Name{6, 32};  // zero-padded; 32 characters have no terminator
constexpr Field PairCount{38, 1};
constexpr Field HeaderChecksum{39, 1};
constexpr int WritesOffset = 40;
constexpr Field WriteRegister{0, 2};  // within one write
constexpr Field WriteValue{2, 2};
constexpr int WriteSize = 4;
constexpr int DataChecksumSize = 2;
constexpr int MaxPairs = 255;
constexpr int DataChecksumOffset(int pairs) { return WritesOffset + WriteSize * pairs; }
constexpr int Size(int pairs) { return DataChecksumOffset(pairs) + DataChecksumSize; }
// The bytes before the first write, which the header checksum covers.
constexpr int HeaderBytes = HeaderChecksum.offset;

// Flags bits; bits 4..7 are covered by the checksum only.
constexpr int Option0 = 1 << 0;
constexpr int UseTGAM1 = 1 << 1;
constexpr int UseDGAM0 = 1 << 2;
constexpr int UseDGAM1 = 1 << 3;
}  // namespace mode

// The image's checksums are XORs of bytes or of 16-bit entries.
template <class T>
constexpr int XorOf(const T* values, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum ^= static_cast<int>(values[i]);
  return sum;
}

// Little-endian fields of up to four bytes.
constexpr std::uint32_t LoadLittle(const unsigned char* bytes, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

constexpr void StoreLittle(unsigned char* bytes, int size, std::uint32_t value) {
  for (int i = 0; i < size; ++i) {
    bytes[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

}  // namespace quillon::image
