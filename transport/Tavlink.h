#pragma once
// The USB-to-I2C bridge library. Any library with these six functions can
// stand in: the vendor's, the simulated wall, a test double. Addresses are
// 8-bit bus addresses (twice the 7-bit slave address).

#if defined(_WIN32)
#  if defined(TAVLINK_BUILDING)
#    define TAVLINK_API __declspec(dllexport)
#  else
#    define TAVLINK_API __declspec(dllimport)
#  endif
#  define TAVLINK_CALL __cdecl
#else
#  define TAVLINK_API __attribute__((visibility("default")))
#  define TAVLINK_CALL
#endif

extern "C" {
// n == 10: search; low 8 bits of the result: index, 255 = none.
// n == index: open that device.
TAVLINK_API int TAVLINK_CALL EnumerateSMSCUSB2IIC(int n);
TAVLINK_API int TAVLINK_CALL CloseDevices(int index);
TAVLINK_API int TAVLINK_CALL SetFPGA(int busAddress, int reg, unsigned char* data, int length);
// reply: 16 bytes
TAVLINK_API int TAVLINK_CALL GetFPGA(int busAddress, int reg, unsigned char* reply);
// low 16 bits of each entry, high byte first
TAVLINK_API int TAVLINK_CALL SetFPGAW(int busAddress, int start, int* words, int count);
TAVLINK_API int TAVLINK_CALL GetFPGAW(int busAddress, int start, unsigned char* reply, int count);
}
