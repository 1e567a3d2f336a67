#pragma once
// One run of wallctl against the wall: the two library ports, opened on the
// bridge when a job first needs them, and the watch over their waits.

#include <functional>
#include <memory>
#include <string>

#include "formats/BackupFile.h"
#include "lumitrim/LumitrimPort.h"
#include "quillon/Quillon.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/Progress.h"

namespace wallctl {

class Session {
 public:
  Session(const Options& options, bool drawProgress);

  const Options& options() const { return options_; }

  // Lumitrim's port with the bridge opened; JobError (NoConnection) when no
  // bridge is attached.
  LumitrimPort& lumitrim();
  // Quillon with the bridge opened.
  Quillon& quillon();
  // A Quillon for image files alone: it never touches the bridge.
  Quillon& imageTool();

  WaitWatch& waits() { return waits_; }

  // A job whose writes stop at points of their own when the run is asked to
  // end (the page plan's write) says so while they run: the run then leaves
  // the stop to them instead of stopping at the next wait.
  void stopsItself(bool on) { stopsItself_ = on; }
  bool stopsItself() const { return stopsItself_; }

  // What a job writes about the wall's new state (a report) waits until the
  // wall keeps that state: on the simulated wall, until its state file is
  // saved. Run by the host once the job has succeeded and the wall is kept.
  using AfterKept = std::function<void()>;
  void afterWallKept(AfterKept step) { afterKept_ = std::move(step); }
  void wallKept() const {
    if (afterKept_) afterKept_();
  }

 private:
  const Options& options_;
  WaitWatch waits_;
  bool stopsItself_ = false;
  AfterKept afterKept_;
  LumitrimPort port_;
  bool portOpen_ = false;
  std::unique_ptr<Quillon> quillon_;
  bool quillonOpen_ = false;
  std::unique_ptr<Quillon> imageTool_;
};

// Loads the image file into the Quillon, after checking that it is one: an
// EEPROM-sized file that parses. JobError (Failed) otherwise.
void LoadImage(Quillon& quillon, const std::string& path);

// The whole backup file, after checking that it is one: JobError (Failed)
// naming the line that is wrong otherwise.
std::unique_ptr<formats::backup::WallGains> ReadBackupFile(const std::string& path);

}  // namespace wallctl
