using System;
using System.Runtime.InteropServices;

namespace LedWall.Calibration
{
    // The entries of the native calibration shim and the C structures they
    // take, field for field. Booleans cross as one byte (0 or 1).
    internal static unsafe class NativeMethods
    {
        private const string Shim = "CalibrationNative";

        internal const int Ok = 0;
        internal const int BadArgument = 1;
        internal const int BadFile = 2;
        internal const int Unsolvable = 3;
        internal const int NoBridge = 4;
        internal const int NoCabinet = 5;
        internal const int Stopped = 6;
        internal const int NotVerified = 7;
        internal const int FileNotWritten = 8;
        internal const int NoRoom = 9;

        internal const int ModulesPerCabinet = 24;
        internal const int PagesPerCabinet = 12;
        internal const int BackupCabinets = 96;

        [StructLayout(LayoutKind.Sequential)]
        internal struct Gains
        {
            public int Red;
            public int Green;
            public int Blue;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Tristimulus
        {
            public double X;
            public double Y;
            public double Z;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Reading
        {
            public int Cabinet;
            public int Module;
            public Tristimulus White;
            public Tristimulus Red;
            public Tristimulus Green;
            public Tristimulus Blue;
            public byte TakenAtKnown;
            public Gains TakenAt;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Options
        {
            public double WhiteX;
            public double WhiteY;
            public double Luminance;
            public double ClipPercent;
            public double LuminanceTolerancePercent;
            public double DeltaUvTolerance;
            public double Deadband;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct TargetWhite
        {
            public double X;
            public double Y;
            public double Luminance;
            public double ReachableLuminance;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct ModuleResult
        {
            public int Cabinet;
            public int Module;
            public Gains Gains;
            public Tristimulus Predicted;
            public double LuminanceErrorPercent;
            public double DeltaUv;
            public double DeltaE00;
            public byte Clipped;
            public byte Unreachable;
            public byte WithinTolerance;
            public byte Kept;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Figures
        {
            public double MeanLuminance;
            public double MinLuminance;
            public double MaxLuminance;
            public double LuminanceRange;
            public double LuminanceDeviation;
            public double MaxDeltaUv;
            public double P95DeltaUv;
            public double MaxNeighbourDeltaUv;
            public double MaxNeighbourLuminanceStep;
            public double MeanDeltaE00;
            public double P95DeltaE00;
            public double MaxDeltaE00;
            public byte LuminancePass;
            public byte ChromaticityPass;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Page
        {
            public int Cabinet;
            public int PageNumber;
            public int Red;
            public int Green;
            public int Blue;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Schedule
        {
            public long LengthMs;
            public long BusMs;
            public long WaitsMs;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct CabinetWritten
        {
            public int Cabinet;
            public int PagesStoredCount;
            public fixed int PagesStored[PagesPerCabinet];
            public byte Applied;
        }

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate byte PageStarting(int pagesStarted, int pageCount);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr calibration_message();

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_measurements_read([MarshalAs(UnmanagedType.LPStr)] string path, int cabinetCount, int[] leftOut, int leftOutCount, out IntPtr read);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_measurements_count(IntPtr read);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void calibration_measurements_get(IntPtr read, [Out] Reading[] readings, int count);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void calibration_measurements_free(IntPtr read);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_solve(Reading[] readings, Gains[] takenAt, Gains[] present, int count, ref Options options, [MarshalAs(UnmanagedType.LPStr)] string exclude, out IntPtr solution);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void calibration_solution_target(IntPtr solution, out TargetWhite target);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_solution_count(IntPtr solution);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void calibration_solution_modules(IntPtr solution, [Out] ModuleResult[] modules, int count);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_solution_refusal_count(IntPtr solution);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr calibration_solution_refusal(IntPtr solution, int index, out int cabinet, out int module);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void calibration_solution_free(IntPtr solution);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_uniformity_of(Reading[] readings, int count, ref TargetWhite target, double luminanceTolerancePercent, double deltaUvTolerance, int cabinetsPerRow, out Figures figures);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_plan(Gains[] now, Gains[] wanted, int cabinets, [Out] Page[] pages, out int pageCount);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void calibration_plan_schedule(Page[] pages, int pageCount, byte oneAtATime, out Schedule schedule);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_backup_read([MarshalAs(UnmanagedType.LPStr)] string path, [Out] Gains[] gains);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_wall_open(out IntPtr wall);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_wall_cabinets(IntPtr wall);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_wall_read(IntPtr wall, [Out] Gains[] gains);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_wall_save_backup(IntPtr wall, [MarshalAs(UnmanagedType.LPStr)] string path);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int calibration_wall_write(IntPtr wall, Page[] pages, int pageCount, byte oneAtATime, PageStarting pageStarting, [Out] CabinetWritten[] written, out int cabinetCount, out int mismatches);

        [DllImport(Shim, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void calibration_wall_close(IntPtr wall);

        // The native side's words for the last failure on this thread.
        internal static string Message()
        {
            return Marshal.PtrToStringAnsi(calibration_message());
        }
    }
}
