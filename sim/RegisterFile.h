#pragma once
// A cabinet's 65,536 16-bit registers, of which the libraries touch a few
// dozen: kept in blocks of 256 that exist only once one of their registers
// has held a value other than 0, so that a wall costs what it holds.

#include <array>
#include <cstdint>
#include <memory>

namespace sim {

class RegisterFile {
 public:
  static constexpr int kCount = 0x10000;

  RegisterFile() = default;
  RegisterFile(const RegisterFile& other) { *this = other; }
  RegisterFile& operator=(const RegisterFile& other) {
    if (this == &other) return *this;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      blocks_[i] = other.blocks_[i] ? std::make_unique<Block>(*other.blocks_[i]) : nullptr;
    }
    return *this;
  }
  RegisterFile(RegisterFile&&) noexcept = default;
  RegisterFile& operator=(RegisterFile&&) noexcept = default;
  ~RegisterFile() = default;

  // `number` is 0 .. kCount - 1; the caller checks.
  std::uint16_t get(int number) const {
    const Block* block = blocks_[BlockOf(number)].get();
    return block == nullptr ? 0 : (*block)[SlotOf(number)];
  }

  void set(int number, std::uint16_t value) {
    std::unique_ptr<Block>& block = blocks_[BlockOf(number)];
    if (block == nullptr) {
      if (value == 0) return;
      block = std::make_unique<Block>();
    }
    (*block)[SlotOf(number)] = value;
  }

  void clear() {
    for (auto& block : blocks_) block.reset();
  }

  // Calls visit(number, value) for every register that is not 0, ascending.
  template <typename Visit>
  void forEachNonZero(Visit visit) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (blocks_[b] == nullptr) continue;
      for (std::size_t slot = 0; slot < kBlockSize; ++slot) {
        const std::uint16_t value = (*blocks_[b])[slot];
        if (value != 0) visit(static_cast<int>(b * kBlockSize + slot), value);
      }
    }
  }

 private:
  static constexpr std::size_t kBlockSize = 256;
  using Block = std::array<std::uint16_t, kBlockSize>;

  static std::size_t BlockOf(int number) { return static_cast<std::size_t>(number) / kBlockSize; }
  static std::size_t SlotOf(int number) { return static_cast<std::size_t>(number) % kBlockSize; }

  std::array<std::unique_ptr<Block>, kCount / kBlockSize> blocks_{};
};

}  // namespace sim
