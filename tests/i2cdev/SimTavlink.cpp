// The six bridge functions of the test build: the i2c-dev bridge over the
// adapter double. Opening and closing put nothing on the bus, so the wall
// keeps its own account of them (open device, trace); every transfer reaches
// the wall only as the messages the double decodes.
#include "transport/Tavlink.h"

#include "bridges/i2cdev/Calls.h"
#include "sim/SimulatedWall.h"

extern "C" {

TAVLINK_API int TAVLINK_CALL EnumerateSMSCUSB2IIC(int n) {
  sim::TheWall().enumerate(n);
  return i2cdev::Enumerate(n);
}

TAVLINK_API int TAVLINK_CALL CloseDevices(int index) {
  sim::TheWall().closeDevice(index);
  return i2cdev::CloseDevice(index);
}

TAVLINK_API int TAVLINK_CALL SetFPGA(int busAddress, int reg, unsigned char* data, int length) {
  return i2cdev::SetFpga(busAddress, reg, data, length);
}

TAVLINK_API int TAVLINK_CALL GetFPGA(int busAddress, int reg, unsigned char* reply) {
  return i2cdev::GetFpga(busAddress, reg, reply);
}

TAVLINK_API int TAVLINK_CALL SetFPGAW(int busAddress, int start, int* words, int count) {
  return i2cdev::SetFpgaWords(busAddress, start, words, count);
}

TAVLINK_API int TAVLINK_CALL GetFPGAW(int busAddress, int start, unsigned char* reply, int count) {
  return i2cdev::GetFpgaBytes(busAddress, start, reply, count);
}
}
