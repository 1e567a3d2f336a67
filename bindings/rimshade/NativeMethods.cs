using System.Runtime.InteropServices;

namespace EdgeCorrectionNamespace
{
    // The entries of the native shim over the engine. Booleans cross as one
    // byte (0 or 1) both ways.
    internal static unsafe class NativeMethods
    {
        private const string Shim = "RimshadeNative";

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void* rimshade_new();

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_Init(void* port);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_ConnectUSB(void* port);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool rimshade_OpenCabinetConnection(void* port);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_ResetModuleCorrection(void* port, int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_ImportWriteModuleCorrection(void* port, int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_WriteModuleCorrection(void* port, int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_WriteLumitrim(void* port, int cabinetId, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_ReadCabinetEdge(void* port, int cabinetId, int cabinetEdge);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_ReadModuleEdge(void* port, int cabinetID, int moduleID, int sideTBLR);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_ShowEdgeCorrection(void* port, [MarshalAs(UnmanagedType.U1)] bool isEnabled, [MarshalAs(UnmanagedType.U1)] bool isCabinetMode);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternWhiteAny(void* port, double percent);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternRedAny(void* port, double percent);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternGreenAny(void* port, double percent);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternBlueAny(void* port, double percent);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternYellowAny(void* port, double percent);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternMagentaAny(void* port, double percent);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternCyanAny(void* port, double percent);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternAny50(void* port, int red, int green, int blue);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_OnBPatternBypass(void* port);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_PreviewTop(void* port, [MarshalAs(UnmanagedType.U1)] bool isCabinetMode, int value, int cabinetID, int moduleID);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_PreviewBottom(void* port, [MarshalAs(UnmanagedType.U1)] bool isCabinetMode, int value, int cabinetID, int moduleID);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_PreviewLeft(void* port, [MarshalAs(UnmanagedType.U1)] bool isCabinetMode, int value, int cabinetID, int moduleID);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_PreviewRight(void* port, [MarshalAs(UnmanagedType.U1)] bool isCabinetMode, int value, int cabinetID, int moduleID);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool rimshade_ResetModule(void* port);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool rimshade_ResetCabinet(void* port, int AllEdges1_OuterEdges2, [MarshalAs(UnmanagedType.U1)] bool PixelPitch33_4K, [MarshalAs(UnmanagedType.U1)] bool allCabinets, int singleCabinetID);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool rimshade_CheckConnection(void* port);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_OnTheFly(void* port);
    }
}
