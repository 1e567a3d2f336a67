// The image parser: checks the image section by section, in place, and
// unpacks it into the object's members. Each section is bounds-checked at its
// full size before its first byte is read, so no offset in the image can make
// the parser read outside it.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "quillon/ImageFormat.h"
#include "quillon/Quillon.h"

using namespace quillon;

namespace {

using Byte = unsigned char;

// A span [offset, offset + size) lies inside the image.
bool Fits(int offset, int size) { return offset >= 0 && size <= image::kImageSize - offset; }

int Load(const Byte* section, image::Field field) {
  return static_cast<int>(image::LoadLittle(section + field.offset, field.size));
}

bool ParseMainHeader(const Byte* img, Quillon::MainHeaderRecord& header) {
  header = {};
  header.Flags = Load(img, image::header::Flags);
  header.VersionOffset = Load(img, image::header::VersionOffset);
  header.DGAM0Offset = Load(img, image::header::DGAM0Offset);
  header.DGAM1Offset = Load(img, image::header::DGAM1Offset);
  header.TGAM1Offset = Load(img, image::header::TGAM1Offset);
  header.ModeHeaderOffset = Load(img, image::header::ModeHeaderOffset);
  header.Checksum = Load(img, image::header::Checksum);
  const int sum = header.Flags ^ header.VersionOffset ^ header.DGAM0Offset ^ header.DGAM1Offset ^ header.TGAM1Offset ^
                  header.ModeHeaderOffset;
  return sum == header.Checksum;
}

bool ParseVersion(const Byte* img, int offset, Quillon::VersionSectionRecord& version) {
  namespace v = image::version;
  if (!Fits(offset, v::Length.size)) return false;
  const Byte* section = img + offset;
  const int length = Load(section, v::Length);
  if (!Fits(offset, v::Size(length))) return false;
  version = {};
  version.Length = length;
  std::memcpy(version.Text, section + v::TextOffset, static_cast<size_t>(length));
  version.Checksum = section[v::ChecksumOffset(length)];
  return version.Checksum == (length ^ image::XorOf(section + v::TextOffset, length));
}

// Reads `count` 16-bit entries into `values` and returns their XOR.
int ReadEntries(const Byte* bytes, int count, int* values) {
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    const int value = static_cast<int>(image::LoadLittle(bytes + image::gamma::EntrySize * i, image::gamma::EntrySize));
    values[i] = value;
    sum ^= value;
  }
  return sum;
}

// The two-bit pairs of one _L byte, low pair first: one byte holds the low
// bits of four consecutive gamma values.
constexpr int kValuesPerLowByte = image::gamma::ValuesPerLowEntry / image::gamma::EntrySize;
constexpr int kLowByteBits = image::gamma::LowBitsPerValue * kValuesPerLowByte;
constexpr int kLowByteMask = (1 << kLowByteBits) - 1;
struct LowPairs {
  int pair[kValuesPerLowByte];
};

constexpr auto kLowPairs = [] {
  namespace g = image::gamma;
  std::array<LowPairs, kLowByteMask + 1> table{};
  for (size_t b = 0; b < table.size(); ++b) {
    for (int j = 0; j < kValuesPerLowByte; ++j) {
      table[b].pair[j] = (static_cast<int>(b) >> (g::LowBitsPerValue * j)) & g::LowBitsMask;
    }
  }
  return table;
}();

// Combined value 8k + j = _H[8k + j] * 4 + bits 2j, 2j + 1 of _L[k]. Each
// group of eight goes through local copies, so that the compiler need not
// fear the stores overlapping the tables it reads.
void CombineTable(const Quillon::GammaRawRecord& raw, int* combined) {
  namespace g = image::gamma;
  for (int k = 0; k < g::LowEntries; ++k) {
    const LowPairs firstFour = kLowPairs[static_cast<size_t>(raw.Low[k] & kLowByteMask)];
    const LowPairs lastFour = kLowPairs[static_cast<size_t>((raw.Low[k] >> kLowByteBits) & kLowByteMask)];
    int values[g::ValuesPerLowEntry];
    std::memcpy(values, raw.High + g::ValuesPerLowEntry * k, sizeof values);
    for (int j = 0; j < kValuesPerLowByte; ++j) {
      values[j] = (values[j] << g::LowBitsPerValue) + firstFour.pair[j];
      values[kValuesPerLowByte + j] = (values[kValuesPerLowByte + j] << g::LowBitsPerValue) + lastFour.pair[j];
    }
    std::memcpy(combined + g::ValuesPerLowEntry * k, values, sizeof values);
  }
}

// One colour block: the _H check, then the _L check, then the combined table.
bool ParseColourBlock(const Byte* block, Quillon::GammaRawRecord& raw, int* combined) {
  namespace g = image::gamma;
  const int highSum = ReadEntries(block + g::High.offset, g::HighEntries, raw.High);
  raw.HighChecksum = Load(block, g::HighChecksum);
  if (highSum != raw.HighChecksum) return false;
  const int lowSum = ReadEntries(block + g::Low.offset, g::LowEntries, raw.Low);
  raw.LowChecksum = Load(block, g::LowChecksum);
  if (lowSum != raw.LowChecksum) return false;
  CombineTable(raw, combined);
  return true;
}

bool ParseGammaSet(const Byte* img, int offset, Quillon::GammaRawRecord (&raw)[image::gamma::Colours],
                   int (&tables)[image::gamma::Colours][image::gamma::HighEntries]) {
  namespace g = image::gamma;
  if (!Fits(offset, g::Size)) return false;
  for (int colour = 0; colour < g::Colours; ++colour) {
    const Byte* block = img + offset + colour * g::ColourBlockSize;
    if (!ParseColourBlock(block, raw[colour], tables[colour])) return false;
  }
  return true;
}

bool ParseModeHeader(const Byte* img, int offset, Quillon::ModeHeaderRecord& header) {
  namespace mh = image::mode_header;
  if (!Fits(offset, mh::Count.size)) return false;
  const Byte* section = img + offset;
  const int count = Load(section, mh::Count);
  if (count > mh::MaxModes || !Fits(offset, mh::Size(count))) return false;
  header = {};
  header.Count = count;
  int sum = count;
  for (int i = 0; i < count; ++i) {
    header.Offsets[i] = Load(section, {mh::OffsetsOffset + i * mh::OffsetSize, mh::OffsetSize});
    sum ^= header.Offsets[i];
  }
  header.Checksum = Load(section, {mh::ChecksumOffset(count), mh::ChecksumSize});
  return sum == header.Checksum;
}

void ClearWrites(Quillon::ModeRecord& mode, int from) {
  std::fill(std::begin(mode.Registers) + from, std::end(mode.Registers), 0);
  std::fill(std::begin(mode.Values) + from, std::end(mode.Values), 0);
  mode.DataChecksum = 0;
}

// The Mode check over the record's header, then the Mode_Data check over its writes.
bool ParseMode(const Byte* img, int offset, Quillon::ModeRecord& mode) {
  namespace m = image::mode;
  if (!Fits(offset, m::PairCount.offset + m::PairCount.size)) return false;
  const Byte* record = img + offset;
  const int pairs = Load(record, m::PairCount);
  if (!Fits(offset, m::Size(pairs))) return false;
  std::memcpy(mode.Descriptor, record + m::Descriptor.offset, m::Descriptor.size);
  const int flags = Load(record, m::Flags);
  mode.Option0 = (flags & m::Option0) != 0;
  mode.UseTGAM1 = (flags & m::UseTGAM1) != 0;
  mode.UseDGAM0 = (flags & m::UseDGAM0) != 0;
  mode.UseDGAM1 = (flags & m::UseDGAM1) != 0;
  std::memcpy(mode.Name, record + m::Name.offset, m::Name.size);
  mode.PairCount = pairs;
  mode.HeaderChecksum = Load(record, m::HeaderChecksum);
  const bool headerGood = mode.HeaderChecksum == image::XorOf(record, m::HeaderBytes);
  // The writes past those read stay cleared; after a failed Mode check, all of them.
  ClearWrites(mode, headerGood ? pairs : 0);
  if (!headerGood) return false;

  int sum = 0;
  for (int i = 0; i < pairs; ++i) {
    const Byte* write = record + m::WritesOffset + i * m::WriteSize;
    mode.Registers[i] = Load(write, m::WriteRegister);
    mode.Values[i] = Load(write, m::WriteValue);
    sum ^= mode.Registers[i] ^ mode.Values[i];
  }
  mode.DataChecksum = Load(record, {m::DataChecksumOffset(pairs), m::DataChecksumSize});
  return sum == mode.DataChecksum;
}

bool ParseModes(const Byte* img, int offset, Quillon::ModeHeaderRecord& header,
                Quillon::ModeRecord (&modes)[image::mode_header::MaxModes]) {
  if (!ParseModeHeader(img, offset, header)) return false;
  for (int i = 0; i < header.Count; ++i) {
    if (!ParseMode(img, header.Offsets[i], modes[i])) return false;
  }
  return true;
}

}  // namespace

bool Quillon::PasingEEPROM() {
  namespace h = image::header;
  if (!ParseMainHeader(Image, MainHeader)) return false;
  const int flags = MainHeader.Flags;
  if ((flags & h::HasVersion) && !ParseVersion(Image, MainHeader.VersionOffset, VersionSection)) return false;
  const int gammaOffsets[] = {MainHeader.DGAM0Offset, MainHeader.DGAM1Offset, MainHeader.TGAM1Offset};
  for (int set = 0; set < image::gamma::Sets; ++set) {
    if ((flags & h::GammaFlags[set]) && !ParseGammaSet(Image, gammaOffsets[set], GammaRaw[set], GammaTables[set])) {
      return false;
    }
  }
  if ((flags & h::HasModes) && !ParseModes(Image, MainHeader.ModeHeaderOffset, ModeHeader, Modes)) return false;
  return true;
}
