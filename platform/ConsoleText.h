#pragma once
// wallctl writes UTF-8 (Δu'v', cd/m²). A terminal on Linux shows it as it is;
// a Windows console shows bytes in its own code page, so there the text that
// std::cout and std::cerr send to a console goes through the console's UTF-16
// call instead, whatever its code page, and without changing it for the shell
// that runs the program. Output to a file or a pipe stays UTF-8 bytes.
//
// A static library built into the program itself: every module linked with
// its own C++ runtime has a std::cout of its own.

#include <cstddef>
#include <string_view>

namespace platform {

// Routes std::cout and std::cerr, each where it reaches a console; call once
// before the first output.
void UseUnicodeConsole();

// The length of the longest start of `text` that ends on a whole UTF-8
// character: what can be shown now, the rest waiting for its further bytes.
// Bytes that are no UTF-8 are passed on as they are.
std::size_t WholeUtf8Prefix(std::string_view text);

}  // namespace platform
