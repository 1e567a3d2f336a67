#pragma once
// Images for the Quillon tests: built with the image writer, then loaded into
// a port or the simulated EEPROM, or edited by hand with the format table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "imagewriter/ImageWriter.h"
#include "quillon/ImageFormat.h"
#include "quillon/Quillon.h"
#include "tests/support/TableRows.h"

namespace quillontest {

namespace fmt = quillon::image;
using Bytes = std::vector<std::uint8_t>;

inline std::unique_ptr<Quillon> NewQuillon() { return std::make_unique<Quillon>(); }

inline imagewriter::BuiltImage Build(const imagewriter::ImageContent& content) {
  imagewriter::BuildResult result = imagewriter::BuildImage(content);
  EXPECT_TRUE(result.image) << result.error;
  return result.image ? std::move(*result.image) : imagewriter::BuiltImage{Bytes(fmt::kImageSize, 0), {}};
}

inline imagewriter::ImageContent VersionOnly(const std::string& text) {
  imagewriter::ImageContent content;
  content.version = text;
  return content;
}

inline void Load(Quillon& q, const Bytes& bytes) {
  ASSERT_EQ(bytes.size(), sizeof q.Image);
  std::copy(bytes.begin(), bytes.end(), q.Image);
}

inline Bytes ImageOf(const Quillon& q) { return Bytes(std::begin(q.Image), std::end(q.Image)); }

// Points a main-header offset elsewhere and keeps the header checksum right.
inline void Repoint(Bytes& bytes, fmt::Field offsetField, int offset) {
  namespace h = fmt::header;
  fmt::StoreLittle(&bytes[static_cast<size_t>(offsetField.offset)], offsetField.size,
                   static_cast<std::uint32_t>(offset));
  std::uint32_t sum = bytes[h::Flags.offset];
  for (fmt::Field field : {h::VersionOffset, h::DGAM0Offset, h::DGAM1Offset, h::TGAM1Offset, h::ModeHeaderOffset}) {
    sum ^= fmt::LoadLittle(&bytes[static_cast<size_t>(field.offset)], field.size);
  }
  fmt::StoreLittle(&bytes[h::Checksum.offset], h::Checksum.size, sum);
}

// Copies `size` bytes from `from` to `to`, as far as the image reaches.
inline void Move(Bytes& bytes, int from, int to, int size) {
  for (int i = 0; i < size && to + i < fmt::kImageSize; ++i) {
    bytes[static_cast<size_t>(to + i)] = bytes[static_cast<size_t>(from + i)];
  }
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quillontest
