#pragma once
// The fixed waits each library operation makes on the hardware, in ms: what a
// job's progress bar measures against. Operations that verify and retry
// (gamma uploads) may wait longer; the bar then stretches.

#include "lumitrim/RegisterMap.h"
#include "quillon/QuillonRegisters.h"
#include "tools/wallctl/BackupFile.h"

namespace wallctl::waits {

constexpr long long kStore = lumitrim::wait::Store;  // each gain store strobe step
constexpr long long kApply = lumitrim::wait::Apply;  // each ApplyChanges write
constexpr long long kRecordWrite = lumitrim::wait::RecordWrite;
constexpr long long kEepromBlock = 10;  // after each EEPROM block transfer
constexpr long long kGammaStep = quillon::wait::LutStep;
constexpr long long kModeStep = quillon::wait::ModeStep;
constexpr long long kModeApply = quillon::wait::Apply;
constexpr long long kAfterModeApply = quillon::wait::AfterApply;
constexpr long long kDemoSettle = quillon::wait::Settle;

constexpr int kGainPages = lumitrim::kGainPageCount;

// Cabinet correction: one strobe low, then 12 pages strobed high and low, then
// the ApplyChanges pulse.
constexpr long long kCabinetCorrection = kStore + kGainPages * 2 * kStore + 2 * kApply;
// Restore: every gain page of every cabinet, then each cabinet's ApplyChanges.
constexpr long long kRestore = kBackupCabinets * (kGainPages * 3 * kStore + 2 * kApply);
constexpr long long kSerialNumberWrite = 20 * kRecordWrite;
constexpr long long kPcRecordWrite = 14 * kRecordWrite;
constexpr long long kEepromRead = 1024 * kEepromBlock;
constexpr long long kEepromWrite = 512 * 2 * kEepromBlock;
// One gamma set: per colour a select, an upload, a pause, twice over, each
// upload verifying on its first attempt.
constexpr long long kGammaUpload = 3 * kGammaStep;
constexpr long long kGammaSet = 3 * 2 * (kGammaStep + kGammaUpload + kGammaStep);
// Demo mode without gamma: the switch, three passes, the update strobe, settling.
constexpr long long kDemoMode = kModeStep + 3 * kModeStep + 2 * kModeApply + kAfterModeApply + kDemoSettle;

}  // namespace wallctl::waits
