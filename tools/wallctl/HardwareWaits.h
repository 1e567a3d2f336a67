#pragma once
// The fixed waits each job makes on the hardware, in ms, built from the
// libraries' own wait constants and procedures: the budget a job states and
// its progress bar measures against. Operations that verify and retry (gamma
// uploads) may wait longer; the bar then stretches.

#include "formats/BackupFile.h"
#include "lumitrim/RegisterMap.h"
#include "quillon/EepromTransfers.h"
#include "quillon/QuillonRegisters.h"

namespace wallctl::waits {

constexpr long long kStore = lumitrim::wait::Store;  // each gain store strobe step
constexpr long long kApply = lumitrim::wait::Apply;  // each ApplyChanges write
constexpr long long kRecordWrite = lumitrim::wait::RecordWrite;
constexpr long long kEeprom = quillon::wait::Eeprom;  // after each EEPROM block transfer
constexpr long long kGammaStep = quillon::wait::LutStep;
constexpr long long kModeStep = quillon::wait::ModeStep;
constexpr long long kModeApply = quillon::wait::Apply;
constexpr long long kAfterModeApply = quillon::wait::AfterApply;
constexpr long long kDemoSettle = quillon::wait::Settle;

constexpr long long kGainPages = lumitrim::kGainPageCount;
// A strobe is written Idle, Fire, Idle; ApplyChanges Off, then On.
constexpr long long kStrobeSteps = 3;
constexpr long long kApplyPulse = 2 * kApply;

// Cabinet correction: one strobe low, then 12 pages strobed high and low, then
// the ApplyChanges pulse.
constexpr long long kCabinetCorrection = kStore + kGainPages * 2 * kStore + kApplyPulse;
// Module correction: the module's page and the page after it, each stored.
constexpr long long kModuleCorrection = 2 * kStrobeSteps * kStore;
// Restore: every gain page of every cabinet, then each cabinet's ApplyChanges.
constexpr long long kRestore = formats::backup::kCabinets * (kGainPages * kStrobeSteps * kStore + kApplyPulse);

// A record change waits after every write: the page select, the flash bracket
// opened (Idle, Open, Idle), the data words, the store strobe, the bracket
// closed (Idle, Close, Idle) and the ApplyChanges pulse.
constexpr long long kPageSelectWrites = 1;
constexpr long long kBracketWrites = 3;
constexpr long long kApplyWrites = 2;
constexpr long long kRecordFrameWrites = kPageSelectWrites + kBracketWrites + kStrobeSteps + kBracketWrites + kApplyWrites;
constexpr long long kSerialNumberWrite = (kRecordFrameWrites + lumitrim::reg::SerialWordCount) * kRecordWrite;
constexpr long long kPcRecordWrite = (kRecordFrameWrites + 2) * kRecordWrite;  // date and number words
constexpr long long kSerialNumberRead =
    lumitrim::wait::SerialSelect + lumitrim::reg::SerialWordCount * lumitrim::wait::SerialRead;

constexpr long long kEepromRead = quillon::eeprom::kReadBlocks * kEeprom;
// Each block written, then read back.
constexpr long long kEepromWrite = quillon::eeprom::kWriteBlocks * 2 * kEeprom;
// The version check's read, then the read of its text.
constexpr long long kVersionRecord = 2 * kEeprom;

// One gamma set: per colour a select, an upload, a pause, twice over, each
// upload verifying on its first attempt.
constexpr long long kGammaUpload = 3 * kGammaStep;
constexpr long long kGammaSet = 3 * 2 * (kGammaStep + kGammaUpload + kGammaStep);
// Demo mode without gamma: the switch, three passes, the update strobe, settling.
constexpr long long kDemoMode = kModeStep + 3 * kModeStep + 2 * kModeApply + kAfterModeApply + kDemoSettle;

}  // namespace wallctl::waits
