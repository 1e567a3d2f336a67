#include "platform/ConsoleText.h"

namespace platform {
namespace {

// UTF-8: a lead byte says how many bytes its character has, and each further
// byte is 10xxxxxx.
constexpr int kMaxCharacterBytes = 4;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

int CharacterBytes(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::size_t WholeUtf8Prefix(std::string_view text) {
  std::size_t start = text.size();
  int continuations = 0;
  while (start > 0 && continuations < kMaxCharacterBytes && IsContinuation(static_cast<unsigned char>(text[start - 1]))) {
    --start;
    ++continuations;
  }
  if (start == 0 || continuations == kMaxCharacterBytes) return text.size();
  const std::size_t lead = start - 1;
  const auto have = static_cast<int>(text.size() - lead);
  return have < CharacterBytes(static_cast<unsigned char>(text[lead])) ? lead : text.size();
}

}  // namespace platform
