// A bridge library of someone else's: the six functions and nothing more. It
// prints each call, answers a search with device 0 and every read with 1.
#include <cstdio>

#include "transport/Tavlink.h"

extern "C" {

int EnumerateSMSCUSB2IIC(int n) {
  if (n == 10) {
    std::printf("search\n");
    return 0;
  }
  std::printf("open %d\n", n);
  return 1;
}

int CloseDevices(int index) {
  std::printf("close %d\n", index);
  return 1;
}

int SetFPGA(int busAddress, int reg, unsigned char* data, int length) {
  std::printf("set 0x%02X %d", static_cast<unsigned>(busAddress), reg);
  for (int i = 0; i < length; ++i) std::printf(" 0x%02X", data[i]);
  std::printf("\n");
  return 1;
}

int GetFPGA(int busAddress, int reg, unsigned char* reply) {
  std::printf("get 0x%02X %d\n", static_cast<unsigned>(busAddress), reg);
  reply[0] = 0;
  reply[1] = 1;
  return 1;
}

int SetFPGAW(int busAddress, int start, int*, int count) {
  std::printf("setw 0x%02X %d x%d\n", static_cast<unsigned>(busAddress), start, count);
  return 1;
}

int GetFPGAW(int busAddress, int start, unsigned char*, int count) {
  std::printf("getw 0x%02X %d x%d\n", static_cast<unsigned>(busAddress), start, count);
  return 1;
}

}
