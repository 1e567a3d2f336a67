#pragma once
// Quillon: the cabinet controller's EEPROM image (read, verify, write, dump,
// bin files), its parsed sections, gamma table uploads and demo modes.
//
// Several hundred kilobytes of fixed tables: create it on the heap. All
// register traffic goes to all cabinets at once (slave 9).

#if __has_include("quillon/quillon_export.h")
#  include "quillon/quillon_export.h"
#elif defined(_WIN32)
#  define QUILLON_EXPORT __declspec(dllimport)
#else
#  define QUILLON_EXPORT __attribute__((visibility("default")))
#endif

class QUILLON_EXPORT Quillon {
 public:
  int DeviceIndex;

  struct MainHeaderRecord {
    int Flags, VersionOffset, DGAM0Offset, DGAM1Offset, TGAM1Offset, ModeHeaderOffset, Checksum;
  } MainHeader;

  struct VersionSectionRecord {
    int Length;
    unsigned char Text[256];
    int Checksum;
  } VersionSection;

  struct ModeHeaderRecord {
    int Count;
    int Offsets[10];
    int Checksum;
  } ModeHeader;

  struct ModeRecord {
    unsigned char Descriptor[5];
    int Option0, UseTGAM1, UseDGAM0, UseDGAM1;
    unsigned char Name[32];
    int PairCount, HeaderChecksum;
    int Registers[255];
    int Values[255];
    int DataChecksum;
  } Modes[10];

  // Gamma tables as stored in the image, by set (device #0, device #1,
  // target #1) and colour (red, green, blue).
  struct GammaRawRecord {
    int High[4096];
    int HighChecksum;
    int Low[512];
    int LowChecksum;
  } GammaRaw[3][3];

  // Combined 18-bit gamma values, by set and colour.
  int GammaTables[3][3][4096];
  // Split tables staged for upload: set (device #0, device #1, unused
  // target #0, target #1), colour, part (high, low).
  int LutStage[4][3][2][4096];
  unsigned char Image[131072];
  int CabinetAddress;

  Quillon();
  ~Quillon();

  bool OpenCabinetConnection();
  bool CheckEn();
  void SendOneData(int addr, int data);
  void SendMultiData(int addr, int* data, int start_index, int data_num);
  void SendMultiData_EP(int addr, int* data, int start_index, int data_num);
  void ReadMultiData_EP(int addr, int* data, int data_num);
  bool PasingEEPROM();
  bool ReadEEPROM();
  bool WriteEEPROM();
  bool SaveEEPROMImage();
  bool CheckVersion();
  bool ReadBinFile(bool isPixel25, const char* path);
  void WriteBinFile();
  bool IsUseDGAM0(int nMode);
  bool IsUseDGAM1(int nMode);
  bool IsUseTGAM1(int nMode);
  bool OnDgamRGB0File();
  bool OnDgamRGB1File();
  bool OnTgamRGB1File();
  bool SendDgamLut(int nColor, int* LUT);
  bool SendTgamLut(int nColor, int* LUT);
  bool DemoMode(int nMode, bool isPixel25, const char* path);
};
