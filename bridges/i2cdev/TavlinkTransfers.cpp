// The bridge's four transfer functions over the kernel's i2c-dev interface.
#include "transport/Tavlink.h"

#include "bridges/i2cdev/Calls.h"

extern "C" {

// The arguments and the int result pass through unchanged; extern "C" keeps the exported name
// unmangled.
TAVLINK_API int TAVLINK_CALL SetFPGA(int busAddress, int reg, unsigned char* data, int length) {
  return i2cdev::SetFpga(busAddress, reg, data, length);
}

// The signature carries no buffer size, so reply must already have room for whatever
// i2cdev::GetFpga stores.
TAVLINK_API int TAVLINK_CALL GetFPGA(int busAddress, int reg, unsigned char* reply) {
  return i2cdev::GetFpga(busAddress, reg, reply);
}

TAVLINK_API int TAVLINK_CALL SetFPGAW(int busAddress, int start, int* words, int count) {
  return i2cdev::SetFpgaWords(busAddress, start, words, count);
}

// The reply is bytes here, whereas SetFPGAW takes ints.
TAVLINK_API int TAVLINK_CALL GetFPGAW(int busAddress, int start, unsigned char* reply, int count) {
  return i2cdev::GetFpgaBytes(busAddress, start, reply, count);
}
}
