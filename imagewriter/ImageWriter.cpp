/*
 * Turns an image description into the bytes of a complete EEPROM image, or into an error text when
 * a limit is exceeded. BuildImage checks the limits first, fills the image with erased bytes, then
 * has one function per section reserve space through a shared Writer and store its fields and
 * checksums. The sections follow each other without gaps in the order they are written: version,
 * gamma sets, modes. Their offsets collect in the layout, from which the main header at offset 0
 * is written last.
 */
#include "imagewriter/ImageWriter.h"

#include <algorithm>
#include <string_view>

#include "quillon/ImageFormat.h"

namespace imagewriter {

namespace fmt = quillon::image;

const std::uint32_t kMaxGammaValue = fmt::gamma::MaxValue;
const int kMaxVersionLength = fmt::version::MaxLength;
namespace mode_flag {
const std::uint8_t Option0 = fmt::mode::Option0;
const std::uint8_t UseTGAM1 = fmt::mode::UseTGAM1;
const std::uint8_t UseDGAM0 = fmt::mode::UseDGAM0;
const std::uint8_t UseDGAM1 = fmt::mode::UseDGAM1;
}  // namespace mode_flag

// The limits are checked against the constants on the left, while the bytes are laid out by the
// format's sizes on the right. If they differed, a name or write list could pass the check and
// overrun its field.
static_assert(kMaxWrites == fmt::mode::MaxPairs && kNameLength == fmt::mode::Name.size &&
              kDescriptorLength == fmt::mode::Descriptor.size);

namespace {

using Byte = std::uint8_t;

// The largest content fits: every section placed one after the other.
static_assert(fmt::version::kFixedOffset + fmt::version::Size(fmt::version::MaxLength) + kGammaSlots * fmt::gamma::Size +
                  fmt::mode_header::Size(kMaxModes) + kMaxModes * fmt::mode::Size(kMaxWrites) <=
              kImageSize);

// Returns the first limit broken, or an empty string when all are kept. The write functions below
// do no checks of their own, so this has to run before them. Empty texts, names and lists pass.
std::string CheckLimits(const ImageContent& content) {
  if (content.version && content.version->size() > kMaxVersionLength) {
    return "version text is " + std::to_string(content.version->size()) + " bytes, at most " +
           std::to_string(kMaxVersionLength);
  }
  for (int slot = 0; slot < kGammaSlots; ++slot) {
    const auto& set = content.gamma[static_cast<size_t>(slot)];
    if (!set) continue;
    for (const GammaTable* table : {&set->red, &set->green, &set->blue}) {
      // A larger value would leave a high part too wide for its table entry once WriteColourBlock
      // has split off the low bits.
      if (std::any_of(table->begin(), table->end(), [](std::uint32_t v) { return v > kMaxGammaValue; })) {
        return "gamma set " + std::to_string(slot) + ": a value exceeds 18 bits";
      }
    }
  }
  if (!content.modes) return {};
  if (content.modes->size() > kMaxModes) {
    return std::to_string(content.modes->size()) + " modes, at most " + std::to_string(kMaxModes);
  }
  for (size_t i = 0; i < content.modes->size(); ++i) {
    const Mode& mode = (*content.modes)[i];
    if (mode.name.size() > kNameLength) {
      return "mode " + std::to_string(i) + ": name is " + std::to_string(mode.name.size()) + " bytes, at most " +
             std::to_string(kNameLength);
    }
    if (mode.writes.size() > kMaxWrites) {
      return "mode " + std::to_string(i) + ": " + std::to_string(mode.writes.size()) + " register writes, at most " +
             std::to_string(kMaxWrites);
    }
  }
  return {};
}

// Lays sections out one after the other and fills in their fields.
class Writer {
 public:
  // Keeps a reference and never grows the vector, so the vector must already have its full size
  // and must outlive the writer.
  explicit Writer(std::vector<Byte>& bytes) : bytes_(bytes) {}

  // Only reserves space and returns its start; nothing is written. The order of calls is therefore
  // the order in the image: after Place(10) returns n, the next call returns n + 10. There is no
  // bounds check here, as the static_assert above covers the largest content that CheckLimits lets
  // through.
  int Place(int size) {
    const int at = next_;
    next_ += size;
    return at;
  }

  // The field's offset counts from the start of the section; section 0 addresses the main header.
  void Put(int section, fmt::Field field, std::uint32_t value) {
    fmt::StoreLittle(&bytes_[static_cast<size_t>(section + field.offset)], field.size, value);
  }

  void PutBytes(int at, std::string_view text) { std::copy(text.begin(), text.end(), bytes_.begin() + at); }

  const Byte* At(int at) const { return &bytes_[static_cast<size_t>(at)]; }

 private:
  std::vector<Byte>& bytes_;
  // Space before this offset is left to the main header. The version section, when present, is
  // placed first and so lands exactly here.
  int next_ = fmt::version::kFixedOffset;
};

int WriteVersion(Writer& out, const std::string& text) {
  namespace v = fmt::version;
  const int length = static_cast<int>(text.size());
  const int at = out.Place(v::Size(length));
  out.Put(at, v::Length, static_cast<std::uint32_t>(length));
  out.PutBytes(at + v::TextOffset, text);
  // The text is read back from the image, so it must be stored before this line. The length is
  // part of the checksum, which sits at an offset that depends on the length.
  const int sum = length ^ fmt::XorOf(out.At(at + v::TextOffset), length);
  out.Put(at, {v::ChecksumOffset(length), v::ChecksumSize}, static_cast<std::uint32_t>(sum));
  return at;
}

// One table of 16-bit entries of a colour block and its XOR checksum.
void WriteTable(Writer& out, int block, fmt::Field table, fmt::Field checksum, const std::uint32_t* entries) {
  const int count = table.size / fmt::gamma::EntrySize;
  std::uint32_t sum = 0;
  for (int i = 0; i < count; ++i) {
    out.Put(block, {table.offset + i * fmt::gamma::EntrySize, fmt::gamma::EntrySize}, entries[i]);
    // The checksum runs over whole entries, not over their single bytes.
    sum ^= entries[i];
  }
  out.Put(block, checksum, sum);
}

void WriteColourBlock(Writer& out, int at, const GammaTable& values) {
  namespace g = fmt::gamma;
  // Both tables start at zero; the low one needs it because its entries are built up with |=.
  std::array<std::uint32_t, g::HighEntries> high{};
  std::array<std::uint32_t, g::LowEntries> low{};
  for (int i = 0; i < g::HighEntries; ++i) {
    const std::uint32_t value = values[static_cast<size_t>(i)];
    high[static_cast<size_t>(i)] = value >> g::LowBitsPerValue;
    // Several values share one low entry, the first of them in its lowest bits and each next one
    // LowBitsPerValue bits higher.
    low[static_cast<size_t>(i / g::ValuesPerLowEntry)] |= (value & g::LowBitsMask)
                                                          << (g::LowBitsPerValue * (i % g::ValuesPerLowEntry));
  }
  WriteTable(out, at, g::High, g::HighChecksum, high.data());
  WriteTable(out, at, g::Low, g::LowChecksum, low.data());
}

int WriteGammaSet(Writer& out, const GammaSet& set) {
  namespace g = fmt::gamma;
  // One reservation covers all three colours; their blocks follow in the order red, green, blue.
  const int at = out.Place(g::Size);
  int block = at;
  for (const GammaTable* table : {&set.red, &set.green, &set.blue}) {
    WriteColourBlock(out, block, *table);
    block += g::ColourBlockSize;
  }
  return at;
}

int WriteMode(Writer& out, const Mode& mode) {
  namespace m = fmt::mode;
  const int pairs = static_cast<int>(mode.writes.size());
  const int at = out.Place(m::Size(pairs));
  for (int i = 0; i < m::Descriptor.size; ++i) {
    out.Put(at, {m::Descriptor.offset + i, 1}, mode.descriptor[static_cast<size_t>(i)]);
  }
  out.Put(at, m::Flags, mode.flags);
  // Clears the whole field first, so a short name is padded with zeros instead of keeping the
  // erased fill. A name of full length has no zero behind it.
  for (int i = 0; i < m::Name.size; ++i) out.Put(at, {m::Name.offset + i, 1}, 0);
  out.PutBytes(at + m::Name.offset, mode.name);
  out.Put(at, m::PairCount, static_cast<std::uint32_t>(pairs));
  // Computed from the stored bytes, so the descriptor, flags, name and pair count must be in place
  // by now.
  out.Put(at, m::HeaderChecksum, static_cast<std::uint32_t>(fmt::XorOf(out.At(at), m::HeaderBytes)));

  std::uint32_t sum = 0;
  for (int i = 0; i < pairs; ++i) {
    const RegisterWrite& write = mode.writes[static_cast<size_t>(i)];
    const int writeAt = at + m::WritesOffset + i * m::WriteSize;
    out.Put(writeAt, m::WriteRegister, write.reg);
    out.Put(writeAt, m::WriteValue, write.value);
    // Register and value of every write go into one XOR: writes of 3 to register 0x10 and 5 to
    // register 0x10 give 0x13 ^ 0x15 = 0x06. A mode without writes gets 0.
    sum ^= static_cast<std::uint32_t>(write.reg ^ write.value);
  }
  out.Put(at, {m::DataChecksumOffset(pairs), m::DataChecksumSize}, sum);
  return at;
}

// The mode header goes before its records, so its offsets are filled in last.
int WriteModes(Writer& out, const std::vector<Mode>& modes, std::vector<int>& modeOffsets) {
  namespace mh = fmt::mode_header;
  const int count = static_cast<int>(modes.size());
  // Reserving the header before any WriteMode call is what puts it in front of the records. Its
  // size depends on the mode count.
  const int at = out.Place(mh::Size(count));
  // The checksum starts from the count and takes in each record offset, so an empty mode list
  // stores a count and checksum of 0.
  std::uint32_t sum = static_cast<std::uint32_t>(count);
  out.Put(at, mh::Count, sum);
  for (int i = 0; i < count; ++i) {
    const int record = WriteMode(out, modes[static_cast<size_t>(i)]);
    modeOffsets.push_back(record);
    // Record offsets count from the start of the image, not from the mode header.
    out.Put(at, {mh::OffsetsOffset + i * mh::OffsetSize, mh::OffsetSize}, static_cast<std::uint32_t>(record));
    sum ^= static_cast<std::uint32_t>(record);
  }
  out.Put(at, {mh::ChecksumOffset(count), mh::ChecksumSize}, sum);
  return at;
}

void WriteMainHeader(Writer& out, const Layout& layout) {
  namespace h = fmt::header;
  std::uint32_t flags = 0;
  std::uint32_t sum = 0;
  // An absent section has offset 0 and its flag clear.
  auto announce = [&](fmt::Field field, int flag, int offset) {
    // A negative offset marks an absent section. BuildImage leaves the entries of missing sections
    // untouched, so this relies on Layout starting them out negative.
    const std::uint32_t at = offset < 0 ? 0 : static_cast<std::uint32_t>(offset);
    if (offset >= 0) flags |= static_cast<std::uint32_t>(flag);
    out.Put(0, field, at);
    sum ^= at;
  };
  announce(h::VersionOffset, h::HasVersion, layout.version);
  for (int slot = 0; slot < kGammaSlots; ++slot) {
    announce(h::GammaOffsets[slot], h::GammaFlags[slot], layout.gamma[static_cast<size_t>(slot)]);
  }
  announce(h::ModeHeaderOffset, h::HasModes, layout.modeHeader);
  // The flags gather in the announce calls, so they and the checksum over offsets and flags can
  // only be stored after the last one.
  out.Put(0, h::Flags, flags);
  out.Put(0, h::Checksum, sum ^ flags);
}

}  // namespace

BuildResult BuildImage(const ImageContent& content) {
  BuildResult result;
  // On a broken limit the result goes back with the error text and before any image is set.
  result.error = CheckLimits(content);
  if (!result.error.empty()) return result;

  BuiltImage built;
  // Bytes that no section writes stay erased up to the end of the image.
  built.bytes.assign(kImageSize, fmt::kErased);
  Writer out(built.bytes);
  if (content.version) built.layout.version = WriteVersion(out, *content.version);
  for (int slot = 0; slot < kGammaSlots; ++slot) {
    const auto& set = content.gamma[static_cast<size_t>(slot)];
    if (set) built.layout.gamma[static_cast<size_t>(slot)] = WriteGammaSet(out, *set);
  }
  if (content.modes) built.layout.modeHeader = WriteModes(out, *content.modes, built.layout.modes);
  // Needs the offsets of all sections, so it must follow every other write.
  WriteMainHeader(out, built.layout);
  result.image = std::move(built);
  return result;
}

}  // namespace imagewriter
