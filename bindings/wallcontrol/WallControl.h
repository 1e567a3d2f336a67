#pragma once
// C entry points to the simulated wall's control API and the process clock,
// for managed code (the bindings' tests and example host) that cannot call
// the C++ API of sim/SimulatedWall.h directly.

#include "bindings/wallcontrol/wallcontrol_export.h"

extern "C" {

// A fresh wall of `cabinetCount` cabinets with a bridge attached or not; the
// bridge device opened when attached, the process on virtual time, an empty
// trace.
WALLCONTROL_EXPORT void wall_reset(int cabinetCount, int bridgeAttached);
// The device index the wall has open, -1 when none.
WALLCONTROL_EXPORT int wall_open_device();
// Sum of the waits since the last reset, in ms.
WALLCONTROL_EXPORT long long wall_virtual_elapsed();

WALLCONTROL_EXPORT void wall_clear_trace();
WALLCONTROL_EXPORT int wall_trace_length();
// The trace, one access per line. Valid until the next call here.
WALLCONTROL_EXPORT const char* wall_trace_text();

// The expected trace, built access by access, then compared whole with the
// wall's: "" when they are equal, otherwise where they part and both lists.
WALLCONTROL_EXPORT void wall_expect_clear();
WALLCONTROL_EXPORT void wall_expect_search(int result);
WALLCONTROL_EXPORT void wall_expect_open(int index);
WALLCONTROL_EXPORT void wall_expect_close(int index);
WALLCONTROL_EXPORT void wall_expect_write(int bus, int reg, int value);
WALLCONTROL_EXPORT void wall_expect_read(int bus, int reg, int value);
WALLCONTROL_EXPORT void wall_expect_write_block(int bus, int start, const int* words, int count);
WALLCONTROL_EXPORT void wall_expect_wait(int milliseconds);
WALLCONTROL_EXPORT const char* wall_trace_mismatch();

// A cabinet's register as last written, and setting it directly.
WALLCONTROL_EXPORT int wall_register(int cabinet, int reg);
WALLCONTROL_EXPORT void wall_set_register(int cabinet, int reg, int value);

// The controller EEPROM's bytes [address, address + count).
WALLCONTROL_EXPORT void wall_write_eeprom(int address, const unsigned char* bytes, int count);
WALLCONTROL_EXPORT void wall_read_eeprom(int address, unsigned char* bytes, int count);

}  // extern "C"
