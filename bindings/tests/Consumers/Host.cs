// A host as a customer writes one, built from the packages alone. "drive"
// runs both bindings over the simulated wall and calibrates it; "load" only
// constructs them (and opens the wall's gains) and prints what came of it,
// and how much traffic the wall has seen.
using System;
using System.IO;
using System.Runtime.InteropServices;
using CabinetModeNamespace;
using EdgeCorrectionNamespace;
using LedWall.Calibration;

internal static unsafe class Host
{
    private const int Mode = 3;

    private static int Main(string[] args)
    {
        string job = args.Length > 0 ? args[0] : "drive";
        if (job == "load")
        {
            Console.WriteLine("Tessmoor: " + Construct(() => new Tessmoor()));
            Console.WriteLine("Rimshade: " + Construct(() => new Rimshade()));
            Console.WriteLine("Calibration: " + Construct(() => new WallGains()));
            Console.WriteLine("traffic: " + Traffic());
            return 0;
        }
        return Drive(args.Length > 1 ? args[1] : "demo.bin");
    }

    private static int Drive(string image)
    {
        Console.WriteLine("process: " + (IntPtr.Size * 8) + "-bit");
        wall_use_virtual_time(1);
        wall_image_begin("V1.0", 3, 10, 16);
        if (wall_image_save(image) != 1)
        {
            Console.WriteLine("could not write " + image);
            return 1;
        }

        var quillon = new Tessmoor();
        IntPtr path = Marshal.StringToHGlobalAnsi(image);
        bool opened = quillon.OpenCabinetConnection();
        bool loaded = opened && quillon.ReadBinFile(false, (sbyte*)path);
        bool switched = loaded && quillon.DemoMode(Mode, false, (sbyte*)path);
        Marshal.FreeHGlobal(path);
        Console.WriteLine("Tessmoor: open " + opened + ", load " + loaded + ", demo mode " + Mode + " " + switched);

        var engine = new Rimshade();
        engine.Init();
        bool connected = engine.OpenCabinetConnection();
        int level = engine.OnBPatternRedAny(50.0);
        Console.WriteLine("Rimshade: open " + connected + ", red at 50 % = level " + level);
        Console.WriteLine("traffic: " + Traffic());
        return switched && connected && level == 512 && Calibrate() ? 0 : 1;
    }

    // Measures a fresh wall of two cabinets, calibrates it, measures again;
    // the measurement files in a folder of their own, removed afterwards.
    private static bool Calibrate()
    {
        string folder = Path.Combine(Path.GetTempPath(), "wall-consumer-" + Guid.NewGuid().ToString("N"));
        Directory.CreateDirectory(folder);
        string beforeFile = Path.Combine(folder, "before.csv");
        string afterFile = Path.Combine(folder, "after.csv");
        wall_reset(2, 1);
        try
        {
            using (var wall = new WallGains())
            {
                wall_measure(beforeFile, wall.CabinetCount, 1, 1);
                Measurements before = Measurements.Load(beforeFile, wall.CabinetCount);
                Solution solution = Solver.Solve(before, new SolverOptions { Present = wall.Read() });
                WriteResult written = wall.Write(wall.Plan(solution), null, null);
                wall_measure(afterFile, wall.CabinetCount, 1, 2);
                bool passBefore = Uniformity.Of(before, solution.Target, solution.Tolerances).Pass;
                bool passAfter = Uniformity.Of(Measurements.Load(afterFile, wall.CabinetCount), solution.Target, solution.Tolerances).Pass;
                Console.WriteLine("Calibration: " + written.PagesWritten + " gain pages written, before pass " + passBefore + ", after pass " + passAfter);
                return written.Completed && passAfter;
            }
        }
        finally
        {
            Directory.Delete(folder, true);
        }
    }

    private static string Construct(Func<object> create)
    {
        try
        {
            create();
            return "constructed";
        }
        catch (Exception e)
        {
            return e.GetType().FullName;
        }
    }

    // The accesses the simulated wall received, or "no wall" when its
    // libraries are not there.
    private static string Traffic()
    {
        try
        {
            return wall_trace_length().ToString();
        }
        catch (DllNotFoundException)
        {
            return "no wall";
        }
    }

    [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
    private static extern void wall_use_virtual_time(int on);

    [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
    private static extern int wall_trace_length();

    [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
    private static extern void wall_reset(int cabinetCount, int bridgeAttached);

    [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
    private static extern int wall_measure([MarshalAs(UnmanagedType.LPStr)] string path, int cabinets, double noise, ulong seed);

    [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
    private static extern void wall_image_begin([MarshalAs(UnmanagedType.LPStr)] string version, int gammaSets, int modes, int writesPerMode);

    [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
    private static extern int wall_image_save([MarshalAs(UnmanagedType.LPStr)] string path);
}
