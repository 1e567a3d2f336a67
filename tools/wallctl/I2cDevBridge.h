#pragma once
// The i2c-dev row of the bridges: wallctl over the Linux i2c-dev bridge library,
// which stands in for the simulated wall by name; and what the adapter it
// opened offers, for connect.

#include <string>

#include "tools/wallctl/JobTable.h"

namespace wallctl::i2cdev {

// Makes the i2c-dev bridge the one this run uses, with the adapter at
// `device`: starts wallctl again over it when another bridge library is
// loaded. JobError when it cannot be had.
void Choose(const std::string& device, char** argv);

// The adapter the i2c-dev bridge has open, when that is the loaded bridge;
// and its line of connect's text (none when there is no such adapter).
void PutAdapter(Result& result);
Lines AdapterLines(const Result& result);

}  // namespace wallctl::i2cdev
