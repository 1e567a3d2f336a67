#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "platform/ConsoleText.h"

namespace platform {
namespace {

// Hands every whole character to WriteConsoleW at once, so that what the two
// streams write keeps its order on the screen; an incomplete UTF-8 character
// waits for its further bytes.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    pending_.push_back(traits_type::to_char_type(c));
    return WriteWhole() ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return WriteWhole() ? count : 0;
  }

  int sync() override { return WriteWhole() ? 0 : -1; }

 private:
  bool WriteWhole() {
    const std::size_t whole = WholeUtf8Prefix(pending_);
    if (whole == 0) return true;
    const int bytes = static_cast<int>(whole);
    const int units = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, wide.data(), units);
    pending_.erase(0, whole);
    DWORD written = 0;
    return units == 0 || WriteConsoleW(console_, wide.data(), static_cast<DWORD>(units), &written, nullptr) != 0;
  }

  HANDLE console_;
  std::string pending_;
};

void Route(std::ostream& stream, DWORD handleId) {
  const HANDLE handle = GetStdHandle(handleId);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return;
  // Kept to the end of the process: the streams are flushed after main.
  stream.rdbuf(new ConsoleBuffer(handle));
}

}  // namespace

void UseUnicodeConsole() {
  Route(std::cout, STD_OUTPUT_HANDLE);
  Route(std::cerr, STD_ERROR_HANDLE);
}

}  // namespace platform
