#pragma once
// What the kernel's i2c-dev interface and the wall's devices allow, and the
// names under which the adapter is chosen: one table for the whole bridge.

#include <chrono>
#include <cstdint>

namespace i2cdev {

// One I2C_RDWR call of i2c-dev: at most this many messages, each at most
// this many bytes. The bridge sends one write, or one write and one read.
constexpr int kKernelMaxMessages = 42;
constexpr int kKernelMaxMessageBytes = 8192;

// The char device major of i2c-dev nodes: a node with another major is not
// an I2C adapter, and no I2C ioctl goes to it.
constexpr unsigned kI2cDevMajor = 89;

// Every write starts with the register number or EEPROM offset, high byte
// first; a register read writes those two bytes and reads two.
constexpr int kAddressBytes = 2;
constexpr int kRegisterBytes = 2;
constexpr int kMaxRegister = 0xFFFF;
constexpr int kMaxBusAddress = 0xFE;

// A 16-bit number goes on the bus high byte first.
constexpr std::uint8_t HighByte(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }
constexpr std::uint8_t LowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// The controller EEPROM: 1-Mbit parts with A16 in the device address (bus
// 0xA0 / 0xA2), 256-byte write pages. A page write wraps inside its page, so
// no write may cross a page boundary; after each one the part ignores the bus
// for its write cycle (at most 5..10 ms), which acknowledge polling waits out.
constexpr int kDefaultEepromPage = 256;
constexpr int kMinEepromPage = 2;
constexpr int kMaxEepromPage = 0x10000;
constexpr int kEepromOffsetMask = 0xFFFF;
constexpr std::chrono::milliseconds kDefaultWriteCycleLimit{25};
constexpr std::chrono::milliseconds kMaxWriteCycleLimit{10000};
constexpr std::chrono::microseconds kPollInterval{500};

// The smallest limits that still carry a register write and a register read.
constexpr int kMinWriteLimit = kAddressBytes + kRegisterBytes;
constexpr int kMinReadLimit = kRegisterBytes;

// Largest single transfer the six functions hand over: 4096 words.
constexpr int kMaxCallBytes = 2 * 4096;

// How the adapter is chosen: an environment variable, else the device line
// of the config file (named by another variable, else the system one).
constexpr const char* kDeviceVariable = "TAVLINK_I2C_DEVICE";
constexpr const char* kConfigVariable = "TAVLINK_I2C_CONFIG";
constexpr const char* kLogVariable = "TAVLINK_I2C_LOG";
constexpr const char* kSystemConfig = "/etc/tavlink/i2cdev.conf";
// The adapter's name as the kernel reports it, by adapter number.
constexpr const char* kAdapterNameFormat = "/sys/class/i2c-dev/i2c-%u/name";

// The search's answer is the adapter number when it can be a device index
// (0..254, and not the search argument 10); other adapters answer with this.
constexpr int kStandInIndex = 0;

}  // namespace i2cdev
