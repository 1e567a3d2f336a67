// Moving the image between the controller's EEPROM and the object: the full
// read (with its dump file), the verified write, and the version check and
// text.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/DumpFiles.h"
#include "platform/Files.h"
#include "quillon/BinFile.h"
#include "quillon/EepromTransfers.h"
#include "quillon/ImageFormat.h"
#include "quillon/ImageView.h"
#include "quillon/Procedures.h"
#include "quillon/Quillon.h"
#include "quillon/QuillonRegisters.h"
#include "quillon/VersionRecord.h"
#include "transport/BusMap.h"

using namespace quillon;

namespace {

using eeprom::kReadBlockBytes;
using eeprom::kWriteBlockBytes;
using eeprom::kWriteBlockWords;

// CheckVersion fetches this much of the version record in one transfer.
constexpr int kVersionReadBytes = 256;
constexpr int kVersionRecordMax = image::version::Size(image::version::MaxLength);
// The version record up to the end of the longest text.
constexpr int kVersionTextRead = image::version::TextOffset + image::version::MaxLength;

namespace dump = formats::dump;

// Two bytes, high byte first, as one EEPROM word.
template <class T>
int WordAt(const T* bytes, int word) {
  const T* high = bytes + transport::kWordBytes * word;
  return (high[0] << CHAR_BIT) | high[1];
}

// The parsed version text, as far as its terminator, at most 255 characters.
std::string_view VersionText(const Quillon::VersionSectionRecord& version) {
  const auto* text = reinterpret_cast<const char*>(version.Text);
  const auto* end = std::find(text, text + image::version::MaxLength, '\0');
  return {text, static_cast<size_t>(end - text)};
}

}  // namespace

void quillon::ReadImage(TransferSink& t, unsigned char* image) {
  std::memset(image, 0, image::kImageSize);
  for (int address = 0; address < image::kImageSize; address += kReadBlockBytes) {
    int block[kReadBlockBytes] = {};
    t.ReadEepromBlock(address, block, kReadBlockBytes);
    t.Wait(wait::Eeprom);
    std::transform(block, block + kReadBlockBytes, image + address,
                   [](int byte) { return static_cast<unsigned char>(byte); });
  }
}

void quillon::ReadBlockBack(TransferSink& t, int address, int* bytes) {
  t.ReadEepromBlock(address, bytes, kWriteBlockBytes);
  t.Wait(wait::Eeprom);
}

// The 10 ms after each write is the EEPROM's write time; a shorter pause
// reads back, and keeps, a half-written block.
bool quillon::WriteImageBlock(TransferSink& t, const unsigned char* image, int address) {
  int words[kWriteBlockWords];
  for (int i = 0; i < kWriteBlockWords; ++i) words[i] = WordAt(image + address, i);
  t.WriteEepromBlock(address, words, 0, kWriteBlockWords);
  t.Wait(wait::Eeprom);

  int readBack[kWriteBlockBytes] = {};
  ReadBlockBack(t, address, readBack);
  for (int i = 0; i < kWriteBlockWords; ++i) {
    if (WordAt(readBack, i) != words[i]) return false;
  }
  return true;
}

bool quillon::WriteImage(TransferSink& t, const unsigned char* image) {
  for (int address = 0; address < image::kImageSize; address += kWriteBlockBytes) {
    if (!WriteImageBlock(t, image, address)) return false;
  }
  return true;
}

bool quillon::CheckVersionRecord(TransferSink& t) {
  namespace v = image::version;
  int record[kVersionRecordMax] = {};
  t.ReadEepromBlock(v::kFixedOffset, record, kVersionReadBytes);
  t.Wait(wait::Eeprom);
  const int length = record[v::Length.offset];
  if (length == 0) return false;
  // A text of 255 bytes puts the checksum one past the first transfer.
  if (v::Size(length) > kVersionReadBytes) {
    t.ReadEepromBlock(v::kFixedOffset + kVersionReadBytes, record + kVersionReadBytes,
                      v::Size(length) - kVersionReadBytes);
    t.Wait(wait::Eeprom);
  }
  if ((length ^ image::XorOf(record + v::TextOffset, length)) != record[v::ChecksumOffset(length)]) return false;
  // Zero or erased bytes inside the text: a blank or half-written record.
  return std::none_of(record + v::TextOffset, record + v::TextOffset + length,
                      [](int byte) { return byte == 0x00 || byte == image::kErased; });
}

// The check keeps no text: one more read fetches it, with the EEPROM's pause
// after the transfer like every other.
std::optional<std::string> quillon::ReadVersionText(TransferSink& t) {
  namespace v = image::version;
  if (!CheckVersionRecord(t)) return std::nullopt;
  int record[kVersionTextRead] = {};
  t.ReadEepromBlock(v::kFixedOffset, record, kVersionTextRead);
  t.Wait(wait::Eeprom);
  const int* text = record + v::TextOffset;
  return std::string(text, text + std::min(record[v::Length.offset], v::MaxLength));
}

bool Quillon::ReadEEPROM() {
  HardwareSink hardware(*this);
  ReadImage(hardware, Image);
  const bool parsed = PasingEEPROM();
  // The dump is named after the version text. An image without a Version
  // section (an EEPROM that did not answer reads as all zeros, which parses)
  // leaves an earlier image's text in place: dumping then would overwrite that
  // image's file with this one.
  if (parsed && (MainHeader.Flags & image::header::HasVersion) != 0) SaveEEPROMImage();
  return parsed;
}

// Data-loss note: this overwrites the controller's configuration in place.
//  - The image is not parsed first: any 131,072 bytes go to the EEPROM, and
//    an image that does not parse leaves a controller without valid modes
//    and gamma tables.
//  - Each block is read back after its write; at the first block that reads
//    back different the write stops without retrying. The EEPROM then holds
//    the new image up to that block and the old one after it: a mixed image
//    that must be written again.
//  - The 10 ms after each write is the EEPROM's write time (WriteImageBlock).
bool Quillon::WriteEEPROM() {
  HardwareSink hardware(*this);
  return WriteImage(hardware, Image);
}

bool Quillon::SaveEEPROMImage() {
  const std::string_view text = VersionText(VersionSection);
  if (!dump::IsPlainFileName(text)) return false;
  const std::string folder = dump::FolderPath();
  if (!platform::FolderExists(folder)) platform::CreateFolder(folder);
  // The dump only replaces an image file that is already there.
  const std::string path = dump::DumpPath(text);
  if (!platform::FileExists(path)) return false;
  if (!WriteImageFile(path, Image)) return false;
  return dump::WriteRecord(path);
}

bool Quillon::CheckVersion() {
  HardwareSink hardware(*this);
  return CheckVersionRecord(hardware);
}

std::optional<std::string> quillon::ReadVersionRecord(Quillon& quillon) {
  HardwareSink hardware(quillon);
  return ReadVersionText(hardware);
}

void quillon::ReadWriteBlock(Quillon& quillon, int block, int* bytes) {
  HardwareSink hardware(quillon);
  ReadBlockBack(hardware, block * kWriteBlockBytes, bytes);
}

const int view::kWriteBlockBytes = eeprom::kWriteBlockBytes;
