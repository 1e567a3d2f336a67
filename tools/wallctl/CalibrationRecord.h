#pragma once
// The wall's calibration record: one entry for each calibration written to
// it (its date, target, tolerances, the measurement file by name and digest,
// the dated backup made before writing, the pages written), and the folder
// of the dated backups that undo them.
//
// The record is a text file, written and read in text mode (CR LF on
// Windows). Its first line names the format and its version; then one line
// per entry, oldest first, each field "name=value", the fields separated by
// a tab, all of them present, in any order:
//
//     wallctl calibration record 1
//     date=2027-01-02 15:04:05<TAB>targetX=0.3127<TAB>...<TAB>completed=yes
//
// In a text value '%', a tab, CR and LF are written as %25, %09, %0D and
// %0A, so that a value never splits its line; numbers are written in the
// shortest text that reads back as the same number.

#include <string>
#include <vector>

#include "tools/wallctl/Job.h"

namespace wallctl {

class Session;

struct CalibrationEntry {
  std::string date;  // local time, "2027-01-02 15:04:05"
  double targetX = 0, targetY = 0, targetLuminance = 0;
  double luminanceTolerance = 0, deltaUvTolerance = 0;  // ± % of the target luminance; Δu'v'
  std::string measurementFile;    // as given, or "instrument on the simulated wall"
  std::string measurementDigest;  // measurements::FileDigest of the file used
  std::string backup;             // the dated backup made before writing
  int pagesWritten = 0;
  bool completed = false;  // false: interrupted or failed part way
};

// The dated backup a calibration makes before it writes:
// "before-calibration-2027-01-02-150405.txt", or "...-150405-2.txt" when that
// second's name was taken.
constexpr char kDatedBackupPrefix[] = "before-calibration-";
constexpr char kDatedBackupSuffix[] = ".txt";

// Where the wall's record and dated backups live: beside the simulated wall's
// state file, or on hardware beside the flash backups (FlashDataFiles);
// `backupDir` (a job's --backup-dir) overrides the backups' folder.
std::string CalibrationRecordPath(const Session& session);
std::string BackupFolder(const Session& session, const std::string& backupDir);
// The same from the run's options, for a job's check before the session.
std::string BackupFolder(const Options& options, const std::string& backupDir);

// The record's entries, oldest first; none when there is no record yet. A
// damaged record is a Failure naming the file and line.
std::vector<CalibrationEntry> ReadCalibrationRecord(const std::string& path);

// Adds one entry, crash-safe (the record is whole before and after). A
// damaged record is refused as ReadCalibrationRecord refuses it, and kept.
void AddCalibrationEntry(const std::string& path, const CalibrationEntry& entry);

// The newest "before-calibration-*.txt" in the folder, or a Failure saying
// there is none. What `restore --from` takes for it:
constexpr char kLatestBackup[] = "latest";
std::string LatestBackup(const std::string& folder);

}  // namespace wallctl
