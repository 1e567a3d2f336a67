// The six bridge functions, answered by the process's simulated wall.

#include "transport/Tavlink.h"

#include "sim/SimulatedWall.h"

extern "C" {

// Each export hands its arguments unchanged to the one wall that sim::TheWall() gives and returns
// that wall's result as it is, so callers of these C names share a single simulated state.
TAVLINK_API int TAVLINK_CALL EnumerateSMSCUSB2IIC(int n) { return sim::TheWall().enumerate(n); }

TAVLINK_API int TAVLINK_CALL CloseDevices(int index) { return sim::TheWall().closeDevice(index); }

TAVLINK_API int TAVLINK_CALL SetFPGA(int busAddress, int reg, unsigned char* data, int length) {
  return sim::TheWall().setFpga(busAddress, reg, data, length);
}

TAVLINK_API int TAVLINK_CALL GetFPGA(int busAddress, int reg, unsigned char* reply) {
  return sim::TheWall().getFpga(busAddress, reg, reply);
}

// Words are passed as ints here, while the block read below fills an unsigned char buffer.
TAVLINK_API int TAVLINK_CALL SetFPGAW(int busAddress, int start, int* words, int count) {
  return sim::TheWall().setFpgaWords(busAddress, start, words, count);
}

TAVLINK_API int TAVLINK_CALL GetFPGAW(int busAddress, int start, unsigned char* reply, int count) {
  return sim::TheWall().getFpgaBytes(busAddress, start, reply, count);
}
}
