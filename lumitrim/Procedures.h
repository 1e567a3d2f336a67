#pragma once
// Lumitrim's hardware procedures, each written once over a procedure's
// transfers: LumitrimPort's members run them on the hardware, the wait
// queries (ProcedureWaits.h) and the page plan run the same code against a
// wait tally or a transfer list.

#include <span>

#include "formats/PackedValues.h"
#include "lumitrim/PagePlan.h"
#include "lumitrim/TestPattern.h"
#include "lumitrim/Transfers.h"

namespace lumitrim {

// Lumitrim: the gains stored into every gain page of the cabinet (1000:
// all), the live matrix kept, the pages applied.
void StoreCabinetGains(const Transfers& t, int cabinet, int red, int green, int blue);

// LumitrimPreview: the gains shown in the cabinet's live matrix, nothing stored.
void PreviewCabinetGains(const Transfers& t, int cabinet, int red, int green, int blue);

// ReadModuleGain: the gain page the module shares with its neighbour, read.
PairGainWords ReadModulePage(const Transfers& t, int cabinet, int module);

// ModuleCorrection once its arguments and the bridge are checked: the
// module's page read, its half replaced, stored twice, the matrix kept.
void StoreModuleGains(const Transfers& t, int cabinet, int module, int red, int green, int blue);

// The plan's pages of one cabinet, at the port's current address, then its
// ApplyChanges pulse.
void WriteCabinetPages(const Transfers& t, const PagePlan& plan, int cabinet);

// Every gain page of cabinets 0 upwards from the backup's gains, each cabinet
// then applied.
void RestoreWallGains(const Transfers& t, std::span<const CabinetModuleGains> wall);

// Serial number record: 16 characters, read back as 15 and a NUL.
void WriteSerialRecord(const Transfers& t, int cabinet, int page, const char* sn);
void ReadSerialRecord(const Transfers& t, int cabinet, int page, char* sn);

// PC record: the date and number words stored; read as text, 1 when it holds
// a valid record.
void WritePcRecord(const Transfers& t, int cabinet, int page, const formats::PcRecord& record);
int ReadPcText(const Transfers& t, int cabinet, int page, char* pc);

// The test-pattern generator of the cabinet addressed (1000: all): set up
// for the whole screen in one colour, then shown in place of the picture;
// and the picture back, the generator off.
void ShowFullScreenColour(const Transfers& t, const PatternLevels& levels);
void ShowPictureAgain(const Transfers& t);

}  // namespace lumitrim
