#pragma once
// An EEPROM image authored as JSON: version text, gamma sets given as a
// curve exponent or a table, modes with their flags and register writes.
// See examples/demo-image.json.

#include <string>

namespace wallctl {

// Reads the description, checks every field and writes the bin image.
// JobError (Failed) naming the field that is wrong; nothing is written then.
void BuildImageFromJson(const std::string& descriptionPath, const std::string& imagePath);

}  // namespace wallctl
