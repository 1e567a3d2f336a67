// The one-line form of each access, and the builders of expected traces.

#include "sim/Trace.h"

#include <algorithm>
#include <cstdio>

#include "transport/BusMap.h"

namespace sim {
namespace {

// Turns an access into one line of text, and builds accesses by hand so that an expected trace can
// be compared with a recorded one. Format adds the busy mark to what CallText writes, and CallText
// picks the layout by kind. The builders have to fill the same fields as the simulated wall does,
// because operator== compares all of them except the two times.
constexpr std::size_t kValuesShown = 8;

// The digits are a minimum width: 5 with two digits gives 0x05. A negative value prints as its
// unsigned bit pattern, eight digits for a 32-bit int, which still fits the buffer.
std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string Target(const Access& access) { return Hex(access.bus, 2) + ":" + std::to_string(access.reg); }

// "[1 2 3]", or the first kValuesShown values and "..." for longer lists.
std::string Values(const std::vector<int>& data) {
  std::string text = "[";
  const std::size_t shown = std::min(data.size(), kValuesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(data[i]);
  }
  if (data.size() > shown) text += " ...";
  return text + "]";
}

// Covers the whole block, including the words that Values cuts off after the eighth, so one
// changed word further on still alters the line. The mask keeps the result within four hex digits.
int XorOfWords(const std::vector<int>& data) {
  int sum = 0;
  for (int word : data) sum ^= word & 0xFFFF;
  return sum;
}

std::string Answer(int value) { return value == kNoAnswer ? "none" : std::to_string(value); }

std::string CallText(const Access& access) {
  const std::string count = " x" + std::to_string(access.count);
  switch (access.kind) {
    case AccessKind::Search:
      return "search -> " + std::to_string(access.value);
    case AccessKind::Open:
      return "open " + std::to_string(access.value);
    case AccessKind::Close:
      return "close " + std::to_string(access.value);
    case AccessKind::WriteWord:
      // A write of any other byte length carries no value, so its raw bytes are printed instead.
      if (access.count == transport::kWordBytes && access.data.empty()) {
        return "write " + Target(access) + " = " + std::to_string(access.value);
      }
      return "write " + Target(access) + count + " " + Values(access.data);
    case AccessKind::ReadWord:
      return "read " + Target(access) + " -> " + Answer(access.value);
    case AccessKind::WriteBlock:
      return "wblock " + Target(access) + count + " " + Values(access.data) + " xor=" + Hex(XorOfWords(access.data), 4);
    case AccessKind::ReadBlock:
      return "rblock " + Target(access) + count + (access.value == kNoAnswer ? " -> none" : "");
    case AccessKind::Wait:
      return "wait " + std::to_string(access.value);
  }
  return "?";
}

}  // namespace

std::string Format(const Access& access) { return CallText(access) + (access.busy ? " busy" : ""); }

std::string Format(const Trace& trace) {
  std::string text;
  for (const Access& access : trace) text += Format(access) + "\n";
  return text;
}

Access Search(int result) { return {AccessKind::Search, 0, 0, result, 0, {}}; }
Access Open(int index) { return {AccessKind::Open, 0, 0, index, 0, {}}; }
Access Close(int index) { return {AccessKind::Close, 0, 0, index, 0, {}}; }
// Without kWordBytes as the count, the access would neither equal a recorded word write nor print
// in the short form.
Access Write(int bus, int reg, int value) { return {AccessKind::WriteWord, bus, reg, value, transport::kWordBytes, {}}; }
Access Read(int bus, int reg, int value) { return {AccessKind::ReadWord, bus, reg, value, 0, {}}; }

// The wall records words cut to 16 bits, so a written -1 has to be expected as 65535.
Access WriteBlock(int bus, int start, std::vector<int> words) {
  const int count = static_cast<int>(words.size());
  return {AccessKind::WriteBlock, bus, start, 0, count, std::move(words)};
}

// The value 0 marks the block as answered; kNoAnswer there would print as "none".
Access ReadBlock(int bus, int start, std::vector<int> bytes) {
  const int count = static_cast<int>(bytes.size());
  return {AccessKind::ReadBlock, bus, start, 0, count, std::move(bytes)};
}

Access Wait(int milliseconds) { return {AccessKind::Wait, 0, 0, milliseconds, 0, {}}; }

Access Busy(Access access) {
  access.busy = true;
  return access;
}

// The kinds act as a set: their order and repeats do not matter, and an empty list keeps nothing.
Trace Only(const Trace& trace, std::vector<AccessKind> kinds) {
  Trace kept;
  std::copy_if(trace.begin(), trace.end(), std::back_inserter(kept), [&](const Access& access) {
    return std::find(kinds.begin(), kinds.end(), access.kind) != kinds.end();
  });
  return kept;
}

}  // namespace sim
