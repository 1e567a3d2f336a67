#pragma once
// LumitrimPort: cabinet and module colour gains, flash backup, records and
// display switches of an LED wall, over the USB-to-I2C bridge.
//
// A plain value of 61 ints and a 16-character buffer; hosts rely on the layout.

#if __has_include("lumitrim/lumitrim_export.h")
#  include "lumitrim/lumitrim_export.h"
#elif defined(_WIN32)
#  define LUMITRIM_EXPORT __declspec(dllimport)
#else
#  define LUMITRIM_EXPORT __attribute__((visibility("default")))
#endif

class LUMITRIM_EXPORT LumitrimPort {
 public:
  int failCode;
  int doneCode;

  // Register table: the FPGA register numbers the operations address.
  int EnableStatus;
  int PatternMode;
  int PatternSetting1;
  int PatternSetting2;
  int PatternSetting3;
  int PatternSetting4;
  int PatternRed;
  int PatternGreen;
  int PatternBlue;
  int PixelCorrectionDisplay;
  int ColorMode;
  int PatternBypass;
  int CabinetIdDisplay;
  int CorrectionDisplay;
  int FlashCommand;
  int PageSelect;
  int GainStoreStrobe;
  int Matrix0;
  int Matrix1;
  int Matrix2;
  int Matrix3;
  int Matrix4;
  int Matrix5;
  int Matrix6;
  int Matrix7;
  int Matrix8;
  int SerialWrite0;
  int SerialWrite1;
  int SerialWrite2;
  int SerialWrite3;
  int SerialWrite4;
  int SerialWrite5;
  int SerialWrite6;
  int SerialWrite7;
  int RecordStoreStrobe;
  int SpareRegister;
  int PcDateWrite;
  int PcNumberWrite;
  int SerialRead0;
  int SerialRead1;
  int SerialRead2;
  int SerialRead3;
  int SerialRead4;
  int SerialRead5;
  int SerialRead6;
  int SerialRead7;
  int PcDateRead;
  int PcNumberRead;

  // The cabinet addressed last (1000: all cabinets) and its addresses.
  int cabinetId;
  int slaveAddress;
  int busAddress;
  // Arguments and results of the last module and cabinet gain operations.
  int moduleNo;
  int moduleGainRed;
  int moduleGainGreen;
  int moduleGainBlue;
  int cabinetGainRed;
  int cabinetGainGreen;
  int cabinetGainBlue;
  // Bridge device opened last.
  int deviceIndex;
  char serialBuffer[16];

  LumitrimPort();
  ~LumitrimPort();
  LumitrimPort& operator=(const LumitrimPort& other);

  // Refills the register table entries EnableStatus .. Matrix8.
  void RegistryAddressMap();
  // Derives slaveAddress and busAddress from cabinetId.
  void CabinetSlaveAddressSet();
  // Writes the low 16 bits of value to reg at the current busAddress.
  void SendCabinetData(int reg, int value);
  // Opens the bridge; waits 3 s when none is attached.
  void ConnectUSB();
  // Reopens the bridge; false when none is attached.
  bool isCabinetConnectionOpen();

  // Display switches (1 on, 0 off). The first four address all cabinets; only
  // DisplayColorCorrection reopens the bridge, and writes nothing without one.
  void DisplayColorCorrection(bool on);
  void DisplayColorCorrectionModule(bool on);
  void DisplayRGBPixelCorrection(bool on);
  void DisplayCabinetID(bool on);
  // ApplyChanges at the current busAddress, then 70 ms; false then true
  // makes the cabinet show what was stored.
  void DisplayChangesCC(bool on);

  // Stores the gains for every module of the cabinet (1000: all cabinets),
  // keeping the live matrix; about 2 s. Returns 1.
  int Lumitrim(int cabinetId, int red, int green, int blue);
  // Shows the gains in the live matrix only; stores nothing. Returns 1.
  int LumitrimPreview(int cabinetId, int red, int green, int blue);

  // Stores one module's gains (module 0..23, gains 0..127), keeping its
  // neighbour's. Returns 1, or 0 for arguments out of range or no bridge,
  // in which case nothing is sent and no field changes.
  int ModuleCorrection(int cabinetId, int module, int red, int green, int blue);
  // Returns 100100100 + (red * 1000 + green) * 1000 + blue.
  int ReadModuleGain(int cabinetId, int module, int unused);

  // Backs up the module gains of cabinets 0..95 to
  // ".\FlashDataFiles\FlashDataFiles.txt"; doneCode or failCode.
  int ReadCabinetFlashdata();
  // Writes the backup file back to cabinets 0..95; failCode, with nothing
  // sent, when the file is missing or not a complete, well-formed backup.
  int WriteCabinetFlashData();

  // Serial number record: 16 characters, read back as 15 and a NUL.
  bool ReadCabinetSN(int cabinetId, int page, char* sn);
  bool ReadCabinetSN(int cabinetId, int page);
  char GetCabinetSNChar(int index);
  bool WriteCabinetSN(int cabinetId, int page, char* sn);
  bool WriteCabinetSN(int cabinetId, int page);
  void SetCabinetSNChar(int index, char c);

  // PC record: year, month and number, as the text "18DEC-S007" or packed as
  // year << 24 | month << 16 | number.
  int ReadCabinetPC(int cabinetId, int page, char* pc);
  int ReadCabinetPC(int cabinetId, int page);
  bool WriteCabinetPC(int cabinetId, int page, char* pc);
  bool WriteCabinetPC(int cabinetId, int page, int year, int month, int number);
};
