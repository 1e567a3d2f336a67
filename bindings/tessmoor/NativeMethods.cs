using System.Runtime.InteropServices;

namespace CabinetModeNamespace
{
    // The entries of the native shim over Quillon. Booleans cross as one byte
    // (0 or 1) both ways; pointers cross as they are, neither copied nor pinned.
    internal static unsafe class NativeMethods
    {
        private const string Shim = "TessmoorNative";

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void* tessmoor_new();

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_DemoMode(void* quillon, int nMode, [MarshalAs(UnmanagedType.U1)] bool isPixel25, sbyte* str);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_OpenCabinetConnection(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_CheckEn(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_IsUseTGAM1(void* quillon, int nMode);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_IsUseDGAM0(void* quillon, int nMode);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_IsUseDGAM1(void* quillon, int nMode);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tessmoor_SendOneData(void* quillon, int addr, int data);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_OnDgamRGB1File(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_OnTgamRGB1File(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_OnDgamRGB0File(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_SendDgamLut(void* quillon, int nColor, int* LUT);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_SendTgamLut(void* quillon, int nColor, int* LUT);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_CheckVersion(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tessmoor_ReadMultiData_EP(void* quillon, int addr, int* data, int data_num);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tessmoor_SendMultiData(void* quillon, int addr, int* data, int start_index, int data_num);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_ReadBinFile(void* quillon, [MarshalAs(UnmanagedType.U1)] bool isPixel25, sbyte* str);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tessmoor_WriteBinFile(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_ReadEEPROM(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_WriteEEPROM(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_SaveEEPROMImage(void* quillon);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_PasingEEPROM(void* quillon);
    }
}
