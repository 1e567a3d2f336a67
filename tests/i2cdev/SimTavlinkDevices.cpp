// Search, open and close of the test build, over the adapter double. They
// put nothing on the bus, so the wall keeps its own account of them (open
// device, trace); every transfer reaches the wall only as the messages the
// double decodes.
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
}
