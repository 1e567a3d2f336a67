#pragma once
// The calibration's C entries for managed hosts: measurement files, the gain
// solver, the uniformity figures and the wall's gains page by page through
// Lumitrim's page plan. Plain C types only; every call that can fail returns
// a result code, and calibration_message() then says why in words.

#include "bindings/NativeCall.h"
#include "bindings/calibration/calibration_native_export.h"

extern "C" {

enum calibration_result {
  CALIBRATION_OK = 0,
  CALIBRATION_BAD_ARGUMENT = 1,  // a null pointer, a count or an option out of range
  CALIBRATION_BAD_FILE = 2,      // a measurement or backup file that cannot be read whole
  CALIBRATION_UNSOLVABLE = 3,    // readings or a target the solver refuses
  CALIBRATION_NO_BRIDGE = 4,     // no bridge attached
  CALIBRATION_NO_CABINET = 5,    // no cabinet, or a cabinet of the plan, does not answer
  CALIBRATION_STOPPED = 6,       // the host asked to stop; what was written is reported
  CALIBRATION_NOT_VERIFIED = 7,  // written pages read back otherwise
  CALIBRATION_FILE_NOT_WRITTEN = 8,
  CALIBRATION_NO_ROOM = 9,  // the native heap has no room for the call
};

// Gains and page words cross as ints, modules listed cabinet by cabinet
// (index cabinet * 24 + module).
typedef struct {
  int red;
  int green;
  int blue;
} calibration_gains;

typedef struct {
  double X;
  double Y;
  double Z;
} calibration_xyz;

typedef struct {
  int cabinet;
  int module;
  calibration_xyz white;
  calibration_xyz red;
  calibration_xyz green;
  calibration_xyz blue;
  shim::Byte takenAtKnown;  // the file gives the gains the readings were taken at
  calibration_gains takenAt;
} calibration_reading;

typedef struct {
  double whiteX;  // both 0: the median module white
  double whiteY;
  double luminance;  // 0: the highest every module reaches
  double clipPercent;
  double luminanceTolerancePercent;
  double deltaUvTolerance;
  // A module keeps its present gains when its figures at them lie within
  // deadband x each tolerance of the target; 0: every module solved anew.
  double deadband;
} calibration_options;

typedef struct {
  double x;
  double y;
  double luminance;
  double reachableLuminance;
} calibration_target;

typedef struct {
  int cabinet;
  int module;
  calibration_gains gains;
  calibration_xyz predicted;
  double luminanceErrorPercent;
  double deltaUv;
  double deltaE00;
  shim::Byte clipped;
  shim::Byte unreachable;
  shim::Byte withinTolerance;
  shim::Byte kept;  // its present gains kept (deadband)
} calibration_module_result;

typedef struct {
  double meanLuminance;
  double minLuminance;
  double maxLuminance;
  double luminanceRange;
  double luminanceDeviation;
  double maxDeltaUv;
  double p95DeltaUv;
  double maxNeighbourDeltaUv;
  double maxNeighbourLuminanceStep;
  double meanDeltaE00;
  double p95DeltaE00;
  double maxDeltaE00;
  shim::Byte luminancePass;
  shim::Byte chromaticityPass;
} calibration_uniformity;

typedef struct {
  int cabinet;
  int page;
  int red;  // the page's words: the even module's gain in bits 13..7, the odd one's in 6..0
  int green;
  int blue;
} calibration_page;

typedef struct {
  long long lengthMs;
  long long busMs;
  long long waitsMs;
} calibration_schedule;

enum { CALIBRATION_PAGES_PER_CABINET = 12 };

typedef struct {
  int cabinet;
  int pagesStoredCount;
  int pagesStored[CALIBRATION_PAGES_PER_CABINET];  // in the plan's order
  shim::Byte applied;
} calibration_cabinet_written;

typedef struct calibration_measurements calibration_measurements;
typedef struct calibration_solution calibration_solution;
typedef struct calibration_wall calibration_wall;

// Why the last failing call on this thread failed; valid until its next call.
CALIBRATION_NATIVE_EXPORT const char* SHIM_CALL calibration_message();

// --- measurement files, as wallctl reads them: CSV for ".csv", CGATS
// otherwise; the rows of the `leftOutCount` cabinets in `leftOut` are not
// needed and are passed over.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_measurements_read(const char* path, int cabinetCount,
                                                                      const int* leftOut, int leftOutCount,
                                                                      calibration_measurements** read);
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_measurements_count(const calibration_measurements* read);
// Copies min(count, the file's) readings, in the file's order.
CALIBRATION_NATIVE_EXPORT void SHIM_CALL calibration_measurements_get(const calibration_measurements* read,
                                                                      calibration_reading* readings, int count);
CALIBRATION_NATIVE_EXPORT void SHIM_CALL calibration_measurements_free(calibration_measurements* read);

// --- the solver. `takenAt` holds the gains each reading was taken at,
// `present` (may be null: the same) those each module holds now; `exclude`
// (may be null or empty) names modules left as they are, in wallctl's list
// syntax: "5,7-9,12:3" is cabinets 5, 7, 8, 9 whole and module 3 of cabinet 12.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_solve(const calibration_reading* readings,
                                                          const calibration_gains* takenAt,
                                                          const calibration_gains* present, int count,
                                                          const calibration_options* options, const char* exclude,
                                                          calibration_solution** solution);
CALIBRATION_NATIVE_EXPORT void SHIM_CALL calibration_solution_target(const calibration_solution* solution,
                                                                     calibration_target* target);
// The modules whose readings no real module gives, in input order: left out
// of the solution, their gains not to be written until they are excluded.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_solution_refusal_count(const calibration_solution* solution);
// The refusal's module, and the reason in plain words with the numbers
// (valid while the solution is); null for an index beyond the refusals.
CALIBRATION_NATIVE_EXPORT const char* SHIM_CALL calibration_solution_refusal(const calibration_solution* solution,
                                                                            int index, int* cabinet, int* module);
// The modules solved, in input order.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_solution_count(const calibration_solution* solution);
CALIBRATION_NATIVE_EXPORT void SHIM_CALL calibration_solution_modules(const calibration_solution* solution,
                                                                      calibration_module_result* modules, int count);
CALIBRATION_NATIVE_EXPORT void SHIM_CALL calibration_solution_free(calibration_solution* solution);

// --- the figures of a calibration report; `cabinetsPerRow` places the
// cabinets for the neighbour figures, as `wallctl picture wall` draws them.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_uniformity_of(const calibration_reading* readings, int count,
                                                                  const calibration_target* target,
                                                                  double luminanceTolerancePercent,
                                                                  double deltaUvTolerance, int cabinetsPerRow,
                                                                  calibration_uniformity* figures);

// --- page plans over lists of gains of `cabinets` cabinets. `pages` holds
// room for cabinets * CALIBRATION_PAGES_PER_CABINET pages.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_plan(const calibration_gains* now, const calibration_gains* wanted,
                                                         int cabinets, calibration_page* pages, int* pageCount);
// On a hardware bridge; oneAtATime non-zero: one cabinet after another.
CALIBRATION_NATIVE_EXPORT void SHIM_CALL calibration_plan_schedule(const calibration_page* pages, int pageCount,
                                                                   shim::Byte oneAtATime,
                                                                   calibration_schedule* schedule);

// --- backup files (the flash backup's format, cabinets 0..95); `gains`
// holds 96 * 24 gains.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_backup_read(const char* path, calibration_gains* gains);

// --- the wall over the bridge library, as Lumitrim reaches it
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_wall_open(calibration_wall** wall);
// Cabinets 0 .. N - 1, N the highest answering ID plus one.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_wall_cabinets(const calibration_wall* wall);
// `gains` holds room for the wall's cabinets * 24.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_wall_read(calibration_wall* wall, calibration_gains* gains);
// Every backup cabinet's gains into a backup file, replaced whole.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_wall_save_backup(calibration_wall* wall, const char* path);

// Asked before each page a cabinet starts, with the pages started so far;
// non-zero stops the write there.
typedef shim::Byte(SHIM_CALL* calibration_page_starting)(int pagesStarted, int pageCount);

// Checks that every cabinet of the plan answers and every word holds gains
// of 0..127 before the first write, then writes the plan, pulses each
// written cabinet's ApplyChanges and reads every written page back.
// `written` has room for the plan's cabinets; `mismatches`: pages that read
// back otherwise.
CALIBRATION_NATIVE_EXPORT int SHIM_CALL calibration_wall_write(calibration_wall* wall, const calibration_page* pages,
                                                               int pageCount, shim::Byte oneAtATime,
                                                               calibration_page_starting pageStarting,
                                                               calibration_cabinet_written* written,
                                                               int* cabinetCount, int* mismatches);
CALIBRATION_NATIVE_EXPORT void SHIM_CALL calibration_wall_close(calibration_wall* wall);

}  // extern "C"
