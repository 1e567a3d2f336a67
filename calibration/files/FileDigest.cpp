// SHA-256 (FIPS 180-4) of a file's bytes, read in blocks: a measurement file
// can be large and its digest is all a calibration record keeps of it.
#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include "calibration/files/MeasurementFile.h"

namespace measurements {

namespace {

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kLengthBytes = 8;
// The mark is a single one bit followed by seven zero bits, which ends the message before the zero
// padding.
constexpr unsigned char kEndMark = 0x80;
constexpr std::size_t kReadBytes = 1 << 16;

constexpr std::array<std::uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The amount must lie in 1..31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t RotateRight(std::uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

// Running hash over bytes that may come in pieces of any size: Add gathers them into a block and
// compresses each time it is full. HexDigest sends the padding through the same path and so
// changes the state; call it once, after the last Add.
class Sha256 {
 public:
  void Add(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      block_[filled_++] = bytes[i];
      if (filled_ == kBlockBytes) Compress();
    }
    length_ += count;
  }

  std::string HexDigest() {
    // Taken before the padding, because Add counts padding bytes into length_ too. Three message
    // bytes must give 24 here.
    const std::uint64_t bits = length_ * 8;
    const unsigned char mark = kEndMark;
    Add(&mark, 1);
    // Zeros run until 8 bytes are left in a block. A message ending 60 bytes into a block has 61
    // with the mark, so 3 zeros complete that block and 56 more go into the next.
    const unsigned char zero = 0;
    while (filled_ != kBlockBytes - kLengthBytes) Add(&zero, 1);
    // The length goes in with its highest byte first; its eighth byte fills the block and sets off
    // the last Compress, so state_ is final after this loop.
    for (int shift = 56; shift >= 0; shift -= 8) {
      const auto byte = static_cast<unsigned char>(bits >> shift);
      Add(&byte, 1);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint32_t word : state_) {
      // Taking four bits at a time from the top keeps leading zeros, so each word gives exactly 8
      // digits and the digest 64.
      for (int shift = 28; shift >= 0; shift -= 4) hex += kHex[(word >> shift) & 0xF];
    }
    return hex;
  }

 private:
  void Compress() {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
      // Words are built from the highest byte down, whatever the machine's own byte order. The
      // casts come before the shifts so that the arithmetic stays unsigned.
      w[i] = static_cast<std::uint32_t>(block_[4 * i]) << 24 | static_cast<std::uint32_t>(block_[4 * i + 1]) << 16 |
             static_cast<std::uint32_t>(block_[4 * i + 2]) << 8 | static_cast<std::uint32_t>(block_[4 * i + 3]);
    }
    // Stretches the 16 words of the block to 64, each from four earlier ones; the sums wrap at 32
    // bits as the algorithm demands.
    for (std::size_t i = 16; i < w.size(); ++i) {
      const std::uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on a copy, because the old state has to be added back to their result.
    std::array<std::uint32_t, 8> v = state_;
    for (std::size_t i = 0; i < w.size(); ++i) {
      const std::uint32_t s1 = RotateRight(v[4], 6) ^ RotateRight(v[4], 11) ^ RotateRight(v[4], 25);
      const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + choice + kRoundConstants[i] + w[i];
      const std::uint32_t s0 = RotateRight(v[0], 2) ^ RotateRight(v[0], 13) ^ RotateRight(v[0], 22);
      const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      const std::uint32_t t2 = s0 + majority;
      // Every variable moves one place on, with new values entering at the first and fifth. The
      // right side is built in full from the old values before it is assigned.
      v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (std::size_t i = 0; i < state_.size(); ++i) state_[i] += v[i];
    filled_ = 0;
  }

  std::array<std::uint32_t, 8> state_ = kInitialState;
  std::array<unsigned char, kBlockBytes> block_{};
  std::size_t filled_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

// Returns an empty string on failure; the reason is stored only when the caller passes a place for
// it.
std::string FileDigest(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = path + ": cannot be read";
    return {};
  }
  Sha256 sha;
  std::string buffer(kReadBytes, '\0');
  // The last read usually falls short and ends the loop, but its bytes still count: gcount tells
  // how many arrived, 0 for an empty file.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    sha.Add(reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end also sets the fail state, so only bad() tells a broken read from a finished
  // one. Without this test the digest of a partly read file could be returned.
  if (in.bad()) {
    if (error != nullptr) *error = path + ": cannot be read";
    return {};
  }
  return sha.HexDigest();
}

}  // namespace measurements
