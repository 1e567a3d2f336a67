#pragma once
// Why an EEPROM image does not parse, told the way an engineer reads it:
// which section or table fails which check, with the stored and the
// computed values. A second walk over the image format table, in the
// parser's order; the parser itself only says whether the image parses.

#include <string>

namespace wallctl {

// The first check the image fails ("Device Gamma #0 Green_L: checksum
// stored 0x1234, computed 0x1235"), or an empty text when it passes all.
// `image` holds the whole image.
std::string FirstFailedCheck(const unsigned char* image);

}  // namespace wallctl
