#pragma once
// The i2c-dev row of the bridges: wallctl over the Linux i2c-dev bridge library,
// which stands in for the simulated wall by name; and what the adapter it
// opened offers, for connect.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wallctl::i2cdev {

// Makes the i2c-dev bridge the one this run uses, with the adapter at
// `device`: starts wallctl again over it when another bridge library is
// loaded. JobError when it cannot be had.
void Choose(const std::string& device, char** argv);

struct Adapter {
  std::string device;
  std::string name;
  std::vector<std::string> offers;  // the I2C functions worth telling
  int maxWrite = 0;                 // bytes per message
  int maxRead = 0;
  int eepromPage = 0;
};

// The adapter the i2c-dev bridge has open, when that is the loaded bridge;
// its fields and its line of connect's text.
std::optional<Adapter> OpenAdapter();
nlohmann::json AdapterJson(const Adapter& adapter);
std::string AdapterLine(const Adapter& adapter);

}  // namespace wallctl::i2cdev
