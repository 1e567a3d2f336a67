// Why an EEPROM image does not parse: a second walk over the format table in
// the parser's order, saying which section or table fails which check, with
// the stored and the computed values. The parser itself only says whether
// the image parses.
#include <cstdio>

#include "quillon/ImageFormat.h"
#include "quillon/ImageView.h"

namespace quillon::view {

namespace {
using Byte = unsigned char;

const char* const kGammaSectionNames[image::gamma::Sets] = {"Device Gamma #0", "Device Gamma #1", "Target Gamma #1"};
const char* const kColourNames[image::gamma::Colours] = {"Red", "Green", "Blue"};

// The widest field read here is three bytes, so the cast to int can't turn a value negative.
int Load(const Byte* at, image::Field field) { return static_cast<int>(image::LoadLittle(at + field.offset, field.size)); }

// Pads to two digits per byte, so the value 0x1A in a three-byte field reads 0x00001A and shows
// the field's width.
std::string Hex(int value, int bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", 2 * bytes, value);
  return text;
}

// An empty text means the check passed; every check here keeps to that, so callers return the
// first text that isn't empty.
std::string Mismatch(const std::string& where, int stored, int computed, int bytes) {
  if (stored == computed) return {};
  return where + ": checksum stored " + Hex(stored, bytes) + ", computed " + Hex(computed, bytes);
}

// A section that does not fit in the image from its offset.
std::string PastTheEnd(const std::string& where, int offset, int size) {
  // Compares the size with the room left: at offset 131060 there are 12 bytes, so a size of 12
  // passes and 13 fails.
  if (offset >= 0 && size <= image::kImageSize - offset) return {};
  return where + " at offset " + std::to_string(offset) + " (" + std::to_string(size) +
         " bytes) runs past the end of the image (" + std::to_string(image::kImageSize) + " bytes)";
}

int XorOfEntries(const Byte* bytes, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum ^= Load(bytes + image::gamma::EntrySize * i, {0, image::gamma::EntrySize});
  return sum;
}

std::string CheckMainHeader(const Byte* img) {
  namespace h = image::header;
  // All five offsets count, even those of sections whose flag is clear. The one-byte flags only
  // touch the low byte: flags 0x03 with offsets 0x14 and 0x100, the rest zero, give 0x000117.
  const int sum = Load(img, h::Flags) ^ Load(img, h::VersionOffset) ^ Load(img, h::DGAM0Offset) ^
                  Load(img, h::DGAM1Offset) ^ Load(img, h::TGAM1Offset) ^ Load(img, h::ModeHeaderOffset);
  return Mismatch("Main Header", Load(img, h::Checksum), sum, h::Checksum.size);
}

std::string CheckVersion(const Byte* img, int offset) {
  namespace v = image::version;
  // The length byte has to lie in the image before it can be read; only then is the full size
  // known, such as 7 bytes for a length of 5.
  if (auto past = PastTheEnd("Version", offset, v::Length.size); !past.empty()) return past;
  const int length = Load(img + offset, v::Length);
  if (auto past = PastTheEnd("Version", offset, v::Size(length)); !past.empty()) return past;
  const Byte* section = img + offset;
  return Mismatch("Version", section[v::ChecksumOffset(length)], length ^ image::XorOf(section + v::TextOffset, length),
                  v::ChecksumSize);
}

std::string CheckGammaSet(const Byte* img, int set, int offset) {
  namespace g = image::gamma;
  const std::string name = kGammaSectionNames[set];
  // One check covers all 27660 bytes of the set, so the reads below need none. The last offset
  // that passes is 103412.
  if (auto past = PastTheEnd(name, offset, g::Size); !past.empty()) return past;
  for (int colour = 0; colour < g::Colours; ++colour) {
    // Red starts at the section's offset, green 9220 bytes on and blue 18440 bytes on.
    const Byte* block = img + offset + colour * g::ColourBlockSize;
    const std::string table = name + " " + kColourNames[colour];
    // The _H table is checked before the _L table of the same colour, as in the parser; swapping
    // them would change which failure is named first.
    if (auto bad = Mismatch(table + "_H", Load(block, g::HighChecksum), XorOfEntries(block + g::High.offset, g::HighEntries),
                            g::HighChecksum.size);
        !bad.empty()) {
      return bad;
    }
    if (auto bad = Mismatch(table + "_L", Load(block, g::LowChecksum), XorOfEntries(block + g::Low.offset, g::LowEntries),
                            g::LowChecksum.size);
        !bad.empty()) {
      return bad;
    }
  }
  return {};
}

std::string CheckMode(const Byte* img, int index, int offset) {
  namespace m = image::mode;
  const std::string name = "Mode " + std::to_string(index);
  if (auto past = PastTheEnd(name, offset, m::PairCount.offset + m::PairCount.size); !past.empty()) return past;
  const Byte* record = img + offset;
  const int pairs = Load(record, m::PairCount);
  // The pair count is used here before its checksum is verified, so a damaged count can show up as
  // a record past the end instead of a mismatch. Two pairs make 50 bytes.
  if (auto past = PastTheEnd(name, offset, m::Size(pairs)); !past.empty()) return past;
  if (auto bad = Mismatch(name, Load(record, m::HeaderChecksum), image::XorOf(record, m::HeaderBytes), m::HeaderChecksum.size);
      !bad.empty()) {
    return bad;
  }
  // Starts at zero, so a mode without writes needs a stored data checksum of 0.
  int sum = 0;
  for (int i = 0; i < pairs; ++i) {
    const Byte* write = record + m::WritesOffset + i * m::WriteSize;
    sum ^= Load(write, m::WriteRegister) ^ Load(write, m::WriteValue);
  }
  return Mismatch(name + " Mode_Data", Load(record, {m::DataChecksumOffset(pairs), m::DataChecksumSize}), sum,
                  m::DataChecksumSize);
}

std::string CheckModes(const Byte* img, int offset) {
  namespace mh = image::mode_header;
  if (auto past = PastTheEnd("Mode_Header", offset, mh::Count.size); !past.empty()) return past;
  const Byte* section = img + offset;
  const int count = Load(section, mh::Count);
  // The count is limited before the offsets are read, matching the parser, which has room for ten
  // records.
  if (count > mh::MaxModes) {
    return "Mode_Header: " + std::to_string(count) + " modes, at most " + std::to_string(mh::MaxModes) + " fit";
  }
  if (auto past = PastTheEnd("Mode_Header", offset, mh::Size(count)); !past.empty()) return past;
  int sum = count;
  for (int i = 0; i < count; ++i) sum ^= Load(section, {mh::OffsetsOffset + i * mh::OffsetSize, mh::OffsetSize});
  if (auto bad = Mismatch("Mode_Header", Load(section, {mh::ChecksumOffset(count), mh::ChecksumSize}), sum, mh::ChecksumSize);
      !bad.empty()) {
    return bad;
  }
  for (int i = 0; i < count; ++i) {
    // Mode offsets count from the start of the image, not from the mode header, hence img and not
    // section.
    if (auto bad = CheckMode(img, i, Load(section, {mh::OffsetsOffset + i * mh::OffsetSize, mh::OffsetSize})); !bad.empty()) {
      return bad;
    }
  }
  return {};
}

}  // namespace

std::string FirstFailedCheck(const unsigned char* img) {
  namespace h = image::header;
  if (auto bad = CheckMainHeader(img); !bad.empty()) return bad;
  const int flags = Load(img, h::Flags);
  // The flags are used only once the main header's checksum has matched. A section whose flag is
  // clear is skipped, whatever its offset holds.
  if (flags & h::HasVersion) {
    if (auto bad = CheckVersion(img, Load(img, h::VersionOffset)); !bad.empty()) return bad;
  }
  for (int set = 0; set < image::gamma::Sets; ++set) {
    if ((flags & h::GammaFlags[set]) == 0) continue;
    if (auto bad = CheckGammaSet(img, set, Load(img, h::GammaOffsets[set])); !bad.empty()) return bad;
  }
  if (flags & h::HasModes) return CheckModes(img, Load(img, h::ModeHeaderOffset));
  return {};
}

}  // namespace quillon::view
