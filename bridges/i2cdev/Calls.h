#pragma once
// The six bridge functions' bodies over TheBridge(): the conversions between
// the callers' buffers and the bytes on the bus. Results: 1 done, 0 failed
// (the search: the device index, or 255).

namespace i2cdev {

int Enumerate(int n);
int CloseDevice(int index);
int SetFpga(int bus, int reg, const unsigned char* data, int length);
int GetFpga(int bus, int reg, unsigned char* reply);
int SetFpgaWords(int bus, int start, const int* words, int count);
int GetFpgaBytes(int bus, int start, unsigned char* reply, int count);

}  // namespace i2cdev
