#pragma once
// The fixed waits each library operation makes on the hardware, in ms: what a
// job's progress bar measures against. Operations that verify and retry
// (gamma uploads) may wait longer; the bar then stretches.

#include "tools/wallctl/BackupFile.h"

namespace wallctl::waits {

constexpr long long kStore = 75;         // each gain store strobe step
constexpr long long kApply = 70;         // each ApplyChanges write
constexpr long long kRecordWrite = 80;   // after each record register write
constexpr long long kSerialSelect = 75;  // after selecting the serial page
constexpr long long kSerialRead = 50;    // after each serial register read
constexpr long long kEepromBlock = 10;   // after each EEPROM block transfer
constexpr long long kGammaStep = 100;    // gamma uploads and demo-mode passes
constexpr long long kDemoSettle = 110'000;

constexpr int kGainPages = 12;

// Cabinet correction: one strobe low, then 12 pages strobed high and low, then
// the ApplyChanges pulse.
constexpr long long kCabinetCorrection = kStore + kGainPages * 2 * kStore + 2 * kApply;
// Module correction: two gain page writes of three strobe steps each.
constexpr long long kModuleCorrection = 2 * 3 * kStore;
// Restore: every gain page of every cabinet, then each cabinet's ApplyChanges.
constexpr long long kRestore = kBackupCabinets * (kGainPages * 3 * kStore + 2 * kApply);
constexpr long long kSerialNumberRead = kSerialSelect + 8 * kSerialRead;
constexpr long long kSerialNumberWrite = 20 * kRecordWrite;
constexpr long long kPcRecordWrite = 14 * kRecordWrite;
constexpr long long kEepromRead = 1024 * kEepromBlock;
constexpr long long kEepromWrite = 512 * 2 * kEepromBlock;
constexpr long long kVersionCheck = kEepromBlock;
// One gamma set: per colour a select, an upload, a pause, twice over, each
// upload verifying on its first attempt.
constexpr long long kGammaUpload = 3 * kGammaStep;
constexpr long long kGammaSet = 3 * 2 * (kGammaStep + kGammaUpload + kGammaStep);
// Demo mode without gamma: the switch, three passes, the update strobe, settling.
constexpr long long kDemoMode = kGammaStep + 3 * kGammaStep + 2 * kApply + kGammaStep + kDemoSettle;

}  // namespace wallctl::waits
