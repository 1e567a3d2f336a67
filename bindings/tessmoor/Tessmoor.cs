namespace CabinetModeNamespace
{
    /// <summary>
    /// Drives the cabinet mode library Quillon. Each instance owns one native
    /// Quillon object, created by the constructor and never freed: it stays
    /// allocated for the rest of the process, also after the instance has been
    /// collected. Every method forwards to the Quillon operation of the same
    /// name and returns its result unchanged.
    /// </summary>
    public unsafe class Tessmoor
    {
        private readonly void* mQuillon;

        public Tessmoor()
        {
            mQuillon = NativeMethods.tessmoor_new();
        }

        public bool DemoMode(int nMode, bool isPixel25, sbyte* str)
        {
            return NativeMethods.tessmoor_DemoMode(mQuillon, nMode, isPixel25, str);
        }

        public bool OpenCabinetConnection()
        {
            return NativeMethods.tessmoor_OpenCabinetConnection(mQuillon);
        }

        public bool CheckEn()
        {
            return NativeMethods.tessmoor_CheckEn(mQuillon);
        }

        public bool IsUseTGAM1(int nMode)
        {
            return NativeMethods.tessmoor_IsUseTGAM1(mQuillon, nMode);
        }

        public bool IsUseDGAM0(int nMode)
        {
            return NativeMethods.tessmoor_IsUseDGAM0(mQuillon, nMode);
        }

        public bool IsUseDGAM1(int nMode)
        {
            return NativeMethods.tessmoor_IsUseDGAM1(mQuillon, nMode);
        }

        public void SendOneData(int addr, int data)
        {
            NativeMethods.tessmoor_SendOneData(mQuillon, addr, data);
        }

        public bool OnDgamRGB1File()
        {
            return NativeMethods.tessmoor_OnDgamRGB1File(mQuillon);
        }

        public bool OnTgamRGB1File()
        {
            return NativeMethods.tessmoor_OnTgamRGB1File(mQuillon);
        }

        public bool OnDgamRGB0File()
        {
            return NativeMethods.tessmoor_OnDgamRGB0File(mQuillon);
        }

        public bool SendDgamLut(int nColor, int* LUT)
        {
            return NativeMethods.tessmoor_SendDgamLut(mQuillon, nColor, LUT);
        }

        public bool SendTgamLut(int nColor, int* LUT)
        {
            return NativeMethods.tessmoor_SendTgamLut(mQuillon, nColor, LUT);
        }

        public bool CheckVersion()
        {
            return NativeMethods.tessmoor_CheckVersion(mQuillon);
        }

        public void ReadMultiData_EP(int addr, int* data, int data_num)
        {
            NativeMethods.tessmoor_ReadMultiData_EP(mQuillon, addr, data, data_num);
        }

        public void SendMultiData(int addr, int* data, int start_index, int data_num)
        {
            NativeMethods.tessmoor_SendMultiData(mQuillon, addr, data, start_index, data_num);
        }

        public bool ReadBinFile(bool isPixel25, sbyte* str)
        {
            return NativeMethods.tessmoor_ReadBinFile(mQuillon, isPixel25, str);
        }

        public void WriteBinFile()
        {
            NativeMethods.tessmoor_WriteBinFile(mQuillon);
        }

        public bool ReadEEPROM()
        {
            return NativeMethods.tessmoor_ReadEEPROM(mQuillon);
        }

        public bool WriteEEPROM()
        {
            return NativeMethods.tessmoor_WriteEEPROM(mQuillon);
        }

        public bool SaveEEPROMImage()
        {
            return NativeMethods.tessmoor_SaveEEPROMImage(mQuillon);
        }

        public bool PasingEEPROM()
        {
            return NativeMethods.tessmoor_PasingEEPROM(mQuillon);
        }
    }
}
