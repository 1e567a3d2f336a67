#pragma once
// The one question wallctl asks: before a job overwrites the whole wall or
// the EEPROM.

#include <string>

namespace wallctl {

// Returns when the job may go on: --yes was given, or a person at the
// terminal answered yes. Throws JobError (NotConfirmed) otherwise; without a
// terminal on standard input and without --yes, nothing is asked.
void Confirm(const std::string& whatIsLost, bool yes);

}  // namespace wallctl
