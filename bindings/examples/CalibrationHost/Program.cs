// A calibration host: measures a simulated wall with its colorimeter, solves
// the gains, keeps a backup, writes only the gain pages that change, measures
// again and prints the figures before beside after, all on virtual time.
using System;
using System.IO;
using System.Runtime.InteropServices;
using LedWall.Calibration;

internal static class Program
{
    private const int Cabinets = 8;

    private static int Main(string[] args)
    {
        string folder = args.Length > 0 ? args[0] : AppDomain.CurrentDomain.BaseDirectory;
        Directory.CreateDirectory(folder);
        SimulatedWall.Reset(Cabinets);

        using (var wall = new WallGains())
        {
            string beforeFile = Path.Combine(folder, "before.csv");
            SimulatedWall.Measure(beforeFile, wall.CabinetCount, 1);
            Measurements before = Measurements.Load(beforeFile, wall.CabinetCount);
            Solution solution = Solver.Solve(before, new SolverOptions { Present = wall.Read() });
            Console.WriteLine("target white " + solution.Target + ", " + solution.Shortfall.Count + " modules fall short");

            wall.SaveBackup(Path.Combine(folder, "before-calibration.txt"));
            GainPlan plan = wall.Plan(solution);
            Console.WriteLine("writing " + plan.Pages.Count + " gain pages in " + plan.Cabinets.Count + " cabinets (" + (plan.HardwareMs / 1000.0).ToString("F1") + " s on hardware)");
            WriteResult written = wall.Write(plan, (started, count) => { }, () => false);
            if (!written.Completed)
            {
                Console.WriteLine("the write did not complete: " + written.PagesNotVerified + " pages read back otherwise");
                return 1;
            }

            string afterFile = Path.Combine(folder, "after.csv");
            SimulatedWall.Measure(afterFile, wall.CabinetCount, 2);
            UniformityFigures b = Uniformity.Of(before, solution.Target, solution.Tolerances);
            UniformityFigures a = Uniformity.Of(Measurements.Load(afterFile, wall.CabinetCount), solution.Target, solution.Tolerances);
            Console.WriteLine("                               before    after");
            Console.WriteLine(Row("luminance (max - min) / mean", b.LuminanceRange * 100, a.LuminanceRange * 100, "{0,8:F2} %"));
            Console.WriteLine(Row("Δu'v' to the target, max", b.MaxDeltaUv, a.MaxDeltaUv, "{0,10:F4}"));
            Console.WriteLine(Row("ΔE00, mean", b.MeanDeltaE00, a.MeanDeltaE00, "{0,10:F2}"));
            Console.WriteLine("pass: before " + b.Pass + ", after " + a.Pass);
            return a.Pass ? 0 : 1;
        }
    }

    private static string Row(string label, double before, double after, string format)
    {
        return label.PadRight(28) + string.Format(format, before) + string.Format(format, after);
    }

    // The simulated wall and its colorimeter, through their C entries.
    private static class SimulatedWall
    {
        public static void Reset(int cabinets)
        {
            wall_reset(cabinets, 1);
        }

        public static void Measure(string path, int cabinets, ulong seed)
        {
            if (wall_measure(path, cabinets, 1, seed) != 1)
            {
                throw new IOException("the measurement file " + path + " cannot be written");
            }
        }

        [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
        private static extern void wall_reset(int cabinetCount, int bridgeAttached);

        [DllImport("wallcontrol", CallingConvention = CallingConvention.Cdecl)]
        private static extern int wall_measure([MarshalAs(UnmanagedType.LPStr)] string path, int cabinets, double noise, ulong seed);
    }
}
