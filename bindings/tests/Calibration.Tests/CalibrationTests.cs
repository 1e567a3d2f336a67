using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Text.Json;
using LedWall.Calibration;
using Xunit;

namespace WallTests
{
    // LedWall.Calibration over the simulated wall: the same gains and figures
    // as wallctl on the same file, writes that stop or fail part way told as
    // they are, restores through the same plan, and files refused with their
    // line.
    public sealed class CalibrationTests : IDisposable
    {
        private const int Cabinets = 2;
        private readonly ScratchFolder scratch = new ScratchFolder();

        public CalibrationTests()
        {
            Wall.Reset(Cabinets);
        }

        public void Dispose()
        {
            scratch.Dispose();
        }

        [Fact]
        public void GivesWallctlsGainsTargetAndFiguresModuleForModule()
        {
            Wall.Measure("m.csv", Cabinets, noise: 1, seed: 7);
            Measurements measured = Measurements.Load("m.csv", Cabinets);
            Solution solution = Solver.Solve(measured, new SolverOptions());

            Wallctl("sim", "reset", "--cabinets", Cabinets.ToString(CultureInfo.InvariantCulture), "--yes");
            using JsonDocument dryRun = JsonDocument.Parse(Wallctl("--json", "calibrate", "--dry-run", "--measurements", "m.csv"));
            JsonElement target = dryRun.RootElement.GetProperty("target");
            Assert.Equal(target.GetProperty("x").GetDouble(), solution.TargetX, 12);
            Assert.Equal(target.GetProperty("y").GetDouble(), solution.TargetY, 12);
            Assert.Equal(target.GetProperty("luminance").GetDouble(), solution.TargetLuminance, 9);
            Assert.Equal(dryRun.RootElement.GetProperty("shortfall").GetArrayLength(), solution.Shortfall.Count);

            using (var wall = new WallGains())
            {
                GainPlan plan = wall.Plan(solution);
                Assert.Equal(dryRun.RootElement.GetProperty("pagesToWrite").GetInt32(), plan.Pages.Count);
                Assert.Equal(dryRun.RootElement.GetProperty("budgetMs").GetInt64(), plan.HardwareMs);
            }

            UniformityFigures before = Uniformity.Of(measured, solution.Target, solution.Tolerances);
            JsonElement wallctlBefore = dryRun.RootElement.GetProperty("figures").GetProperty("before");
            Assert.Equal(wallctlBefore.GetProperty("luminanceRange").GetDouble(), before.LuminanceRange, 12);
            Assert.Equal(wallctlBefore.GetProperty("maxNeighbourDeltaUv").GetDouble(), before.MaxNeighbourDeltaUv, 12);
            Assert.Equal(wallctlBefore.GetProperty("maxNeighbourLuminanceStep").GetDouble(), before.MaxNeighbourLuminanceStep, 12);
            Assert.Equal(wallctlBefore.GetProperty("p95DeltaE00").GetDouble(), before.P95DeltaE00, 12);
            Assert.Equal(wallctlBefore.GetProperty("pass").GetBoolean(), before.Pass);

            // wallctl's written gains, from its backup of the wall afterwards.
            Wallctl("calibrate", "--measurements", "m.csv", "--yes");
            Wallctl("backup");
            Dictionary<(int, int), Gains> written = BackupGains("FlashDataFiles/FlashDataFiles.txt");
            Assert.Equal(Cabinets * 24, solution.Modules.Count);
            foreach (ModuleSolution m in solution.Modules)
            {
                Assert.Equal(written[(m.Cabinet, m.Module)].ToString(), m.Gains.ToString());
            }
        }

        [Fact]
        public void CalibratesTheWallAndRestoresItsBackupThroughTheSamePlan()
        {
            using var wall = new WallGains();
            Assert.Equal(Cabinets, wall.CabinetCount);
            WallGainSet present = wall.Read();
            Wall.Measure("before.csv", Cabinets, noise: 0);
            Measurements before = Measurements.Load("before.csv", Cabinets);
            Solution solution = Solver.Solve(before, new SolverOptions { TakenAt = present });
            wall.SaveBackup("kept.txt");

            GainPlan plan = wall.Plan(solution);
            var progress = new List<int>();
            WriteResult result = wall.Write(plan, (started, count) => progress.Add(started), null);
            Assert.True(result.Completed);
            Assert.Equal(plan.Pages.Count, result.PagesWritten);
            Assert.Equal(new[] { 0, 1 }, result.Written);
            Assert.Empty(result.InPart);
            Assert.Equal(plan.Pages.Count, progress.Last());
            WallGainSet after = wall.Read();
            foreach (ModuleSolution m in solution.Modules)
            {
                Assert.Equal(m.Gains.ToString(), after[m.Cabinet, m.Module].ToString());
            }
            Assert.Empty(wall.Plan(solution).Pages);

            Wall.Measure("after.csv", Cabinets, noise: 0);
            UniformityFigures figuresBefore = Uniformity.Of(before, solution.Target, null);
            UniformityFigures figuresAfter = Uniformity.Of(Measurements.Load("after.csv", Cabinets), solution.Target, null);
            Assert.False(figuresBefore.Pass);
            Assert.True(figuresAfter.Pass);
            Assert.True(figuresAfter.LuminanceRange < figuresBefore.LuminanceRange / 4);

            GainPlan undo = wall.PlanRestore("kept.txt", order: WriteOrder.OneAtATime);
            Assert.Equal(plan.Pages.Select(p => (p.Cabinet, p.Page)), undo.Pages.Select(p => (p.Cabinet, p.Page)));
            Assert.True(undo.HardwareMs > plan.HardwareMs);
            Assert.Equal(plan.BusMs, undo.BusMs);
            Assert.True(wall.Write(undo, null, null).Completed);
            WallGainSet restored = wall.Read();
            foreach (ModuleSolution m in solution.Modules)
            {
                Assert.Equal(present[m.Cabinet, m.Module].ToString(), restored[m.Cabinet, m.Module].ToString());
            }
        }

        [Fact]
        public void AStoppedWriteSaysWhatEachCabinetHolds()
        {
            using var wall = new WallGains();
            Wall.Measure("before.csv", Cabinets);
            Solution solution = Solver.Solve(Measurements.Load("before.csv", Cabinets), new SolverOptions { TakenAt = wall.Read() });
            GainPlan plan = wall.Plan(solution);
            int asked = 0;
            WriteResult result = wall.Write(plan, null, () => ++asked > 3);

            Assert.True(result.Stopped);
            Assert.False(result.Completed);
            Assert.Equal(3, result.PagesWritten);
            Assert.Empty(result.Written);
            Assert.Equal(3, result.InPart.Sum(c => c.PagesStored.Count));
            Assert.Equal(plan.Cabinets.Count, result.InPart.Count + result.NotReached.Count);
            // What is left is exactly the rest of the plan: a second write finishes it.
            GainPlan rest = wall.Plan(solution);
            Assert.Equal(plan.Pages.Count - 3, rest.Pages.Count);
            Assert.True(wall.Write(rest, null, null).Completed);
            Assert.Empty(wall.Plan(solution).Pages);
        }

        [Fact]
        public void ACallbackThatThrowsStopsTheWriteAndIsThrownAfterIt()
        {
            using var wall = new WallGains();
            Wall.Measure("before.csv", Cabinets);
            Solution solution = Solver.Solve(Measurements.Load("before.csv", Cabinets), new SolverOptions { Present = wall.Read() });
            GainPlan plan = wall.Plan(solution);
            InvalidOperationException stopped = Assert.Throws<InvalidOperationException>(() =>
                wall.Write(plan, (started, count) => { if (started == 2) throw new TimeoutException("the host gave up"); }, null));
            Assert.IsType<TimeoutException>(stopped.InnerException);
            Assert.Equal(plan.Pages.Count - 2, wall.Plan(solution).Pages.Count);
        }

        [Fact]
        public void BadFilesAndRefusedRestoresNameTheProblem()
        {
            File.WriteAllText("short.csv", "cabinet,module,pattern,X,Y,Z\n0,0,white,1,2,3\n0,0,white,1,2,3\n");
            FormatException bad = Assert.Throws<FormatException>(() => Measurements.Load("short.csv", 1));
            Assert.StartsWith("short.csv:3: ", bad.Message);

            Wall.Measure("two.csv", Cabinets);
            FormatException missing = Assert.Throws<FormatException>(() => Measurements.Load("two.csv", Cabinets + 1));
            Assert.StartsWith("two.csv:", missing.Message);
            Assert.Throws<FormatException>(() => Measurements.Load("no-such-file.csv", 1));

            using var wall = new WallGains();
            File.WriteAllText("broken.txt", "Cabinet ID : 0\n0 : 1, 2, 3\n1 : x\n");
            Assert.StartsWith("broken.txt:3: ", Assert.Throws<FormatException>(() => wall.PlanRestore("broken.txt")).Message);

            // A backup taken while cabinet 1 was silent holds zeros for it.
            wall.SaveBackup("full.txt");
            string[] lines = File.ReadAllLines("full.txt");
            for (int line = 26; line < 50; ++line)
            {
                lines[line] = (line - 26) + " :     0,    0,    0";
            }
            File.WriteAllLines("zero.txt", lines);
            InvalidOperationException dark = Assert.Throws<InvalidOperationException>(() => wall.PlanRestore("zero.txt"));
            Assert.Contains("cabinets 1 ", dark.Message);
            Assert.Equal(new[] { 1 }, wall.PlanRestore("zero.txt", includeZeroBlocks: true).Cabinets);

            // The same backup for a wall whose cabinet 1 no longer answers.
            Wall.Reset(1);
            using var smaller = new WallGains();
            Assert.Contains("cabinets 1 do not answer", Assert.Throws<IOException>(() => smaller.PlanRestore("full.txt")).Message);
        }

        [Fact]
        public void ExcludedModulesAreNeitherSolvedNorWritten()
        {
            using var wall = new WallGains();
            Wall.Measure("before.csv", Cabinets);
            Measurements measured = Measurements.Load("before.csv", Cabinets);
            Assert.All(measured.Modules, m => Assert.Equal("127, 127, 127", m.TakenAt.ToString()));

            Solution solution = Solver.Solve(measured, new SolverOptions { Exclude = "1,0:3" });
            Assert.Equal(23, solution.Modules.Count);
            Assert.DoesNotContain(solution.Modules, m => m.Cabinet == 1 || m.Module == 3);
            Assert.Equal(new[] { 0 }, wall.Plan(solution).Cabinets);

            ArgumentException refused = Assert.Throws<ArgumentException>(() => Solver.Solve(measured, new SolverOptions { Exclude = "0:24" }));
            Assert.Contains("0..23", refused.Message);
        }

        [Fact]
        public void ImplausibleReadingsAreNamedAndNotWrittenUntilExcluded()
        {
            Wall.Measure("before.csv", Cabinets);
            // Module 1-5's white read with ten times the light: no real module gives it.
            string[] lines = File.ReadAllLines("before.csv").Select(line =>
            {
                string[] f = line.Split(',');
                if (f[0] != "1" || f[1] != "5" || f[2] != "white")
                {
                    return line;
                }
                for (int i = 3; i < 6; ++i)
                {
                    f[i] = (double.Parse(f[i], CultureInfo.InvariantCulture) * 10).ToString("R", CultureInfo.InvariantCulture);
                }
                return string.Join(",", f);
            }).ToArray();
            File.WriteAllLines("slipped.csv", lines);
            Measurements measured = Measurements.Load("slipped.csv", Cabinets);

            Solution solution = Solver.Solve(measured, null);
            Refusal refused = Assert.Single(solution.Refused);
            Assert.Equal("1-5", refused.Module.ToString());
            Assert.DoesNotContain(solution.Modules, m => m.Cabinet == 1 && m.Module == 5);
            using var wall = new WallGains();
            Assert.Contains("1-5", Assert.Throws<InvalidOperationException>(() => wall.Plan(solution)).Message);

            Solution without = Solver.Solve(measured, new SolverOptions { Exclude = "1:5" });
            Assert.Empty(without.Refused);
            Assert.NotEmpty(wall.Plan(without).Pages);
        }

        [Fact]
        public void NoBridgeIsAnIOException()
        {
            Wall.Reset(Cabinets, bridgeAttached: false);
            Assert.Contains("no bridge", Assert.Throws<IOException>(() => new WallGains()).Message);
        }

        private static Dictionary<(int, int), Gains> BackupGains(string path)
        {
            var gains = new Dictionary<(int, int), Gains>();
            int cabinet = -1;
            foreach (string line in File.ReadAllLines(path))
            {
                string[] parts = line.Split(':');
                if (line.StartsWith("Cabinet ID", StringComparison.Ordinal))
                {
                    cabinet = int.Parse(parts[1], CultureInfo.InvariantCulture);
                    continue;
                }
                int[] rgb = parts[1].Split(',').Select(v => int.Parse(v, CultureInfo.InvariantCulture)).ToArray();
                gains[(cabinet, int.Parse(parts[0], CultureInfo.InvariantCulture))] = new Gains(rgb[0], rgb[1], rgb[2]);
            }
            return gains;
        }

        // Runs wallctl of the same build on its own state file in the test's
        // folder, in virtual time; its standard output.
        private static string Wallctl(params string[] args)
        {
            string folder = typeof(CalibrationTests).Assembly.GetCustomAttributes<AssemblyMetadataAttribute>()
                .First(a => a.Key == "WallNativeDir").Value!;
            var start = new ProcessStartInfo(Path.Combine(folder, "wallctl"))
            {
                RedirectStandardOutput = true,
                RedirectStandardError = true,
            };
            foreach (string arg in new[] { "--wall", "wallctl-wall.txt", "--fast" }.Concat(args))
            {
                start.ArgumentList.Add(arg);
            }
            using Process run = Process.Start(start)!;
            string output = run.StandardOutput.ReadToEnd();
            string errors = run.StandardError.ReadToEnd();
            run.WaitForExit();
            Assert.True(run.ExitCode == 0, "wallctl " + string.Join(" ", args) + ": " + errors);
            return output;
        }
    }
}
