// The bridge's search, open and close over the kernel's i2c-dev interface.
#include "transport/Tavlink.h"

#include "bridges/i2cdev/Calls.h"

extern "C" {

TAVLINK_API int TAVLINK_CALL EnumerateSMSCUSB2IIC(int n) { return i2cdev::Enumerate(n); }

TAVLINK_API int TAVLINK_CALL CloseDevices(int index) { return i2cdev::CloseDevice(index); }
}
