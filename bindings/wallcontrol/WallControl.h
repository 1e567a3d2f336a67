#pragma once
// C entry points to the simulated wall's control API and the process clock,
// for managed code (the bindings' tests and example host) that cannot call
// the C++ API of sim/SimulatedWall.h directly.

#include "bindings/wallcontrol/wallcontrol_export.h"

extern "C" {

// Switches the process to virtual time (non-zero) or back to real sleeps.
WALLCONTROL_EXPORT void wall_use_virtual_time(int on);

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

// The light of a module showing the drive (each primary 0..1) with the gains
// the screen shows for it: X, Y, Z in cd/m² into `xyz`.
WALLCONTROL_EXPORT void wall_emitted(int cabinet, int module, double red, double green, double blue, double* xyz);

// The wall's colorimeter: white, red, green and blue of every module of
// cabinets 0 .. cabinets - 1, and the gains the screen showed while it read
// them, into a measurement file (CSV) at `path`, with
// the instrument's noise times `noise` (0: exact) drawn from `seed`. 1 when
// written; 0 for a cabinet count beyond the wall or a file that cannot be
// written (an earlier file there stays whole).
WALLCONTROL_EXPORT int wall_measure(const char* path, int cabinets, double noise, unsigned long long seed);

// Save dialogs from now on answer with this path, or are cancelled when it is
// null (also the state after wall_reset), so no test waits on a real dialog.
WALLCONTROL_EXPORT void wall_answer_save_dialog(const char* path);

// EEPROM images from the image writer: its example content (gamma sets and
// demo modes of distinct register writes), with further register writes
// appended to chosen modes, saved as a bin file.
WALLCONTROL_EXPORT void wall_image_begin(const char* version, int gammaSets, int modes, int writesPerMode);
WALLCONTROL_EXPORT void wall_image_add_write(int mode, int reg, int value);
// 1 when the image was built and the file written; 0 when the content breaks
// a limit of the format (nothing is written) or the file cannot be written.
WALLCONTROL_EXPORT int wall_image_save(const char* path);

}  // extern "C"
