#pragma once
// The named functions of every job in the table (JobTable.cpp), area by area:
// the arguments it takes, the check before the wall, the run, and the text
// told from its result.

#include <CLI/CLI.hpp>

#include "tools/wallctl/JobTable.h"

namespace wallctl {

// connect, status, display, register (WallJobs.cpp)
void RunConnect(Session&, const JobArgs&, Result&);
Lines TellConnect(const Result&);
void RunStatus(Session&, const JobArgs&, Result&);
Lines TellStatus(const Result&);
void SwitchArguments(CLI::App&, JobArgs&);
void RunDisplayCorrection(Session&, const JobArgs&, Result&);
void RunDisplayPixel(Session&, const JobArgs&, Result&);
void RunDisplayId(Session&, const JobArgs&, Result&);
Lines TellDisplaySwitch(const Result&);
void ApplyArguments(CLI::App&, JobArgs&);
void RunDisplayApply(Session&, const JobArgs&, Result&);
Lines TellDisplayApply(const Result&);
void RegisterWriteArguments(CLI::App&, JobArgs&);
void RunRegisterWrite(Session&, const JobArgs&, Result&);
Lines TellRegisterWrite(const Result&);
void RegisterReadArguments(CLI::App&, JobArgs&);
void RunRegisterRead(Session&, const JobArgs&, Result&);
Lines TellRegisterRead(const Result&);

// cabinet, module, backup, restore (GainJobs.cpp)
void CabinetGainArguments(CLI::App&, JobArgs&);
void RunCabinetSet(Session&, const JobArgs&, Result&);
void RunCabinetPreview(Session&, const JobArgs&, Result&);
Lines TellCabinetGains(const Result&);
void ModuleSetArguments(CLI::App&, JobArgs&);
void RunModuleSet(Session&, const JobArgs&, Result&);
Lines TellModuleSet(const Result&);
void ModuleGetArguments(CLI::App&, JobArgs&);
void RunModuleGet(Session&, const JobArgs&, Result&);
Lines TellModuleGet(const Result&);
void BackupArguments(CLI::App&, JobArgs&);
void RunBackup(Session&, const JobArgs&, Result&);
Lines TellBackup(const Result&);

// restore, measure, calibrate: page by page (CalibrationJobs.cpp)
void RestoreArguments(CLI::App&, JobArgs&);
void CheckRestore(JobArgs&);
std::string RestoreLoss(const JobArgs&);
void RunRestore(Session&, const JobArgs&, Result&);
Lines TellRestore(const Result&);
void MeasureArguments(CLI::App&, JobArgs&);
void RunMeasure(Session&, const JobArgs&, Result&);
Lines TellMeasure(const Result&);
void CalibrateArguments(CLI::App&, JobArgs&);
void CheckCalibrate(JobArgs&);
std::string CalibrateLoss(const JobArgs&);
void RunCalibrate(Session&, const JobArgs&, Result&);
Lines TellCalibrate(const Result&);

// serial, pc (RecordJobs.cpp)
void SerialWriteArguments(CLI::App&, JobArgs&);
void RunSerialWrite(Session&, const JobArgs&, Result&);
Lines TellSerialWrite(const Result&);
void SerialReadArguments(CLI::App&, JobArgs&);
void RunSerialRead(Session&, const JobArgs&, Result&);
Lines TellSerialRead(const Result&);
void PcWriteArguments(CLI::App&, JobArgs&);
void CheckPcWrite(JobArgs&);
void RunPcWrite(Session&, const JobArgs&, Result&);
Lines TellPcWrite(const Result&);
void PcReadArguments(CLI::App&, JobArgs&);
void RunPcRead(Session&, const JobArgs&, Result&);
Lines TellPcRead(const Result&);

// eeprom, demo (EepromJobs.cpp)
void EepromReadArguments(CLI::App&, JobArgs&);
void RunEepromRead(Session&, const JobArgs&, Result&);
Lines TellEepromRead(const Result&);
void RunEepromDump(Session&, const JobArgs&, Result&);
Lines TellEepromDump(const Result&);
void EepromWriteArguments(CLI::App&, JobArgs&);
void CheckEepromWrite(JobArgs&);
std::string EepromWriteLoss(const JobArgs&);
void RunEepromWrite(Session&, const JobArgs&, Result&);
Lines TellEepromWrite(const Result&);
void RunEepromVersion(Session&, const JobArgs&, Result&);
Lines TellEepromVersion(const Result&);
void DemoArguments(CLI::App&, JobArgs&);
void CheckDemo(JobArgs&);
void RunDemo(Session&, const JobArgs&, Result&);
Lines TellDemo(const Result&);

// image inspect, build, plot (ImageJobs.cpp)
void ImageFileArguments(CLI::App&, JobArgs&);
void RunImageInspect(Session&, const JobArgs&, Result&);
Lines TellImageInspect(const Result&);
void ImageBuildArguments(CLI::App&, JobArgs&);
void RunImageBuild(Session&, const JobArgs&, Result&);
Lines TellImageBuild(const Result&);
void ImagePlotArguments(CLI::App&, JobArgs&);
void CheckImagePlot(JobArgs&);
void RunImagePlot(Session&, const JobArgs&, Result&);
Lines TellImagePlot(const Result&);

// picture wall (PictureJobs.cpp)
void PictureWallArguments(CLI::App&, JobArgs&);
void RunPictureWall(Session&, const JobArgs&, Result&);
Lines TellPictureWall(const Result&);

// sim reset and sim status (Simulation.cpp), sim fault (SimFaults.cpp)
void SimResetArguments(CLI::App&, JobArgs&);
void CheckSimReset(JobArgs&);
void RunSimReset(Session&, const JobArgs&, Result&);
Lines TellSimReset(const Result&);
void RunSimStatus(Session&, const JobArgs&, Result&);
Lines TellSimStatus(const Result&);
void SimFaultArguments(CLI::App&, JobArgs&);
void RunSimFault(Session&, const JobArgs&, Result&);
Lines TellSimFault(const Result&);

}  // namespace wallctl
