using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using LedWallBindings;

namespace LedWall.Calibration
{
    /// <summary>How far a module's white may stray from the target and still pass.</summary>
    public sealed class Tolerances
    {
        /// <summary>± around the target luminance, in percent (default 2).</summary>
        public double LuminancePercent { get; set; } = 2.0;

        /// <summary>Δu'v' to the target chromaticity (default 0.004).</summary>
        public double DeltaUv { get; set; } = 0.004;
    }

    /// <summary>What the solver aims at, as <c>wallctl calibrate</c>'s options.</summary>
    public sealed class SolverOptions
    {
        /// <summary>Target chromaticity x (with <see cref="WhiteY"/>); null: the median module white (<c>--white</c>).</summary>
        public double? WhiteX { get; set; }

        /// <summary>Target chromaticity y (with <see cref="WhiteX"/>).</summary>
        public double? WhiteY { get; set; }

        /// <summary>Target luminance in cd/m²; null: the highest every module reaches (<c>--luminance</c>).</summary>
        public double? Luminance { get; set; }

        /// <summary>Let the dimmest percent of the modules fall short, 0 to 50 (<c>--clip</c>).</summary>
        public double ClipPercent { get; set; }

        /// <summary>The pass limits (<c>--tolerance-luminance</c>, <c>--tolerance-duv</c>).</summary>
        public Tolerances Tolerances { get; set; } = new Tolerances();

        /// <summary>
        /// The gains the readings were taken at, for a file that does not give them
        /// (a file's own gains come first), such as <see cref="WallGains.Read"/> just
        /// before measuring; null: every module at 127.
        /// </summary>
        public WallGainSet TakenAt { get; set; }

        /// <summary>The gains the modules hold now, for the deadband (<see cref="WallGains.Read"/>); null: the gains the readings were taken at.</summary>
        public WallGainSet Present { get; set; }

        /// <summary>
        /// A module keeps its present gains when its figures at them lie within
        /// Deadband × each tolerance of the target, 0 to 1 (default 0.5; 0: every
        /// module solved anew; <c>--deadband</c>).
        /// </summary>
        public double Deadband { get; set; } = 0.5;

        /// <summary>
        /// Modules left as they are, in wallctl's list syntax (<c>--exclude</c>):
        /// "5,7-9,12:3" is cabinets 5, 7, 8 and 9 whole and module 3 of cabinet 12.
        /// Null or empty: none. They are not solved and a plan leaves their gains alone.
        /// </summary>
        public string Exclude { get; set; }
    }

    /// <summary>The white every module is brought to.</summary>
    public sealed class Target
    {
        /// <summary>Makes a target, for instance one kept from an earlier calibration.</summary>
        /// <param name="x">Chromaticity x.</param>
        /// <param name="y">Chromaticity y.</param>
        /// <param name="luminance">Luminance in cd/m².</param>
        public Target(double x, double y, double luminance)
        {
            X = x;
            Y = y;
            Luminance = luminance;
        }

        /// <summary>Chromaticity x.</summary>
        public double X { get; }

        /// <summary>Chromaticity y.</summary>
        public double Y { get; }

        /// <summary>Luminance in cd/m².</summary>
        public double Luminance { get; }

        /// <summary>"x 0.3127, y 0.3290 at 950.0 cd/m²".</summary>
        /// <returns>The target in words.</returns>
        public override string ToString()
        {
            return string.Format(System.Globalization.CultureInfo.InvariantCulture, "x {0:F4}, y {1:F4} at {2:F1} cd/m²", X, Y, Luminance);
        }

        internal NativeMethods.TargetWhite ToNative()
        {
            return new NativeMethods.TargetWhite { X = X, Y = Y, Luminance = Luminance };
        }
    }

    /// <summary>A module by its place: cabinet and module.</summary>
    public struct ModuleId
    {
        /// <summary>Names the module.</summary>
        /// <param name="cabinet">The cabinet, from 0.</param>
        /// <param name="module">The module, 0 to 23.</param>
        public ModuleId(int cabinet, int module)
        {
            Cabinet = cabinet;
            Module = module;
        }

        /// <summary>The cabinet, from 0.</summary>
        public int Cabinet { get; }

        /// <summary>The module in its cabinet, 0 to 23.</summary>
        public int Module { get; }

        /// <summary>"CABINET-MODULE", as wallctl names modules.</summary>
        /// <returns>The module's name.</returns>
        public override string ToString()
        {
            return Cabinet + "-" + Module;
        }
    }

    /// <summary>A module whose readings no real module gives (a swapped row, a unit slip, the wrong patch).</summary>
    public sealed class Refusal
    {
        internal Refusal(ModuleId module, string reason)
        {
            Module = module;
            Reason = reason;
        }

        /// <summary>The module.</summary>
        public ModuleId Module { get; }

        /// <summary>Why, in plain words with the numbers.</summary>
        public string Reason { get; }
    }

    /// <summary>One module's solved gains and the white they are predicted to give.</summary>
    public sealed class ModuleSolution
    {
        internal ModuleSolution(NativeMethods.ModuleResult m)
        {
            Cabinet = m.Cabinet;
            Module = m.Module;
            Red = m.Gains.Red;
            Green = m.Gains.Green;
            Blue = m.Gains.Blue;
            Predicted = Xyz.Of(m.Predicted);
            LuminanceErrorPercent = m.LuminanceErrorPercent;
            DeltaUv = m.DeltaUv;
            DeltaE00 = m.DeltaE00;
            Clipped = m.Clipped != 0;
            Unreachable = m.Unreachable != 0;
            WithinTolerance = m.WithinTolerance != 0;
            Kept = m.Kept != 0;
        }

        /// <summary>The cabinet, from 0.</summary>
        public int Cabinet { get; }

        /// <summary>The module in its cabinet, 0 to 23.</summary>
        public int Module { get; }

        /// <summary>Red gain, 0 to 127.</summary>
        public int Red { get; }

        /// <summary>Green gain, 0 to 127.</summary>
        public int Green { get; }

        /// <summary>Blue gain, 0 to 127.</summary>
        public int Blue { get; }

        /// <summary>The module's white with these gains.</summary>
        public Xyz Predicted { get; }

        /// <summary>Of the predicted white to the target luminance, in percent.</summary>
        public double LuminanceErrorPercent { get; }

        /// <summary>Of the predicted white to the target chromaticity (infinite for a module predicted dark).</summary>
        public double DeltaUv { get; }

        /// <summary>CIEDE2000 of the predicted white, the target white as the reference white.</summary>
        public double DeltaE00 { get; }

        /// <summary>Too dim for the target: held at the most it gives.</summary>
        public bool Clipped { get; }

        /// <summary>Cannot show the target chromaticity: the nearest it can.</summary>
        public bool Unreachable { get; }

        /// <summary>The predicted white lies within the tolerances of the target.</summary>
        public bool WithinTolerance { get; }

        /// <summary>Its present gains kept: their figures lay within the deadband.</summary>
        public bool Kept { get; }

        /// <summary>The solved gains together.</summary>
        public Gains Gains
        {
            get { return new Gains(Red, Green, Blue); }
        }
    }

    /// <summary>The solver's answer: the target and every module's gains.</summary>
    public sealed class Solution
    {
        internal Solution(Target target, double reachableLuminance, Tolerances tolerances, ModuleSolution[] modules, Refusal[] refused)
        {
            Refused = new ReadOnlyCollection<Refusal>(refused);
            Target = target;
            ReachableLuminance = reachableLuminance;
            Tolerances = tolerances;
            Modules = new ReadOnlyCollection<ModuleSolution>(modules);
            var shortfall = new List<ModuleId>();
            foreach (ModuleSolution m in modules)
            {
                if (m.Clipped || m.Unreachable)
                {
                    shortfall.Add(new ModuleId(m.Cabinet, m.Module));
                }
            }
            Shortfall = new ReadOnlyCollection<ModuleId>(shortfall);
        }

        /// <summary>The target white.</summary>
        public Target Target { get; }

        /// <summary>Target chromaticity x.</summary>
        public double TargetX
        {
            get { return Target.X; }
        }

        /// <summary>Target chromaticity y.</summary>
        public double TargetY
        {
            get { return Target.Y; }
        }

        /// <summary>Target luminance in cd/m².</summary>
        public double TargetLuminance
        {
            get { return Target.Luminance; }
        }

        /// <summary>The highest luminance at the target chromaticity every module able to show it reaches.</summary>
        public double ReachableLuminance { get; }

        /// <summary>The tolerances the modules were judged by.</summary>
        public Tolerances Tolerances { get; }

        /// <summary>Every module solved (all but the excluded), in the order of the measurements.</summary>
        public ReadOnlyCollection<ModuleSolution> Modules { get; }

        /// <summary>
        /// The modules whose readings no real module gives, in order: left out of the
        /// solution, and <see cref="WallGains.Plan"/> refuses the solution until they
        /// are measured again or excluded (<see cref="SolverOptions.Exclude"/>).
        /// </summary>
        public ReadOnlyCollection<Refusal> Refused { get; }

        /// <summary>The modules that fall short of the target (clipped or unreachable), in order.</summary>
        public ReadOnlyCollection<ModuleId> Shortfall { get; }
    }

    /// <summary>The gain solver <c>wallctl calibrate</c> uses.</summary>
    public static class Solver
    {
        /// <summary>
        /// Works out every module's gains from its readings: one target white (by
        /// default the median module white at the highest luminance every module
        /// reaches), each module's gains rounded to the set nearest in u'v' and
        /// luminance; modules too dim are held at the most they give and named in
        /// <see cref="Solution.Shortfall"/>; modules whose readings no real module
        /// gives are named in <see cref="Solution.Refused"/> and solved without.
        /// Touches no wall.
        /// </summary>
        /// <param name="measurements">The readings of every module.</param>
        /// <param name="options">The target and tolerances; null: the defaults.</param>
        /// <returns>The solution.</returns>
        /// <exception cref="System.ArgumentException">An option out of range, or
        /// <see cref="SolverOptions.TakenAt"/> of another wall's size.</exception>
        /// <exception cref="System.InvalidOperationException">Readings or a target the
        /// arithmetic cannot carry; the message says which.</exception>
        /// <exception cref="System.DllNotFoundException">A native library is missing.</exception>
        /// <exception cref="System.EntryPointNotFoundException">CalibrationNative lacks an entry.</exception>
        public static Solution Solve(Measurements measurements, SolverOptions options)
        {
            NativeBinding.BindAll(typeof(NativeMethods));
            if (measurements == null)
            {
                throw new ArgumentNullException(nameof(measurements));
            }
            options = options ?? new SolverOptions();
            Tolerances tolerances = options.Tolerances ?? new Tolerances();
            WallGainSet takenAt = options.TakenAt ?? new WallGainSet(measurements.CabinetCount, new Gains(Gains.Max, Gains.Max, Gains.Max));
            foreach (WallGainSet set in new[] { takenAt, options.Present ?? takenAt })
            {
                if (set.CabinetCount != measurements.CabinetCount)
                {
                    throw new ArgumentException("gains of " + set.CabinetCount + " cabinets given for measurements of " + measurements.CabinetCount, nameof(options));
                }
            }
            if (options.WhiteX.HasValue != options.WhiteY.HasValue)
            {
                throw new ArgumentException("give the target white's x and y together", nameof(options));
            }
            if (options.ClipPercent < 0 || options.ClipPercent > 50 || double.IsNaN(options.ClipPercent))
            {
                throw new ArgumentException("the clip share is 0 to 50 percent", nameof(options));
            }
            if (options.Luminance.HasValue && !(options.Luminance.Value > 0 && options.Luminance.Value <= 100000))
            {
                throw new ArgumentException("the target luminance is above 0 and at most 100000 cd/m²", nameof(options));
            }
            if (!(tolerances.LuminancePercent > 0 && tolerances.LuminancePercent <= 100) || !(tolerances.DeltaUv > 0 && tolerances.DeltaUv <= 1))
            {
                throw new ArgumentException("the tolerances are above 0, luminance at most 100 %, Δu'v' at most 1", nameof(options));
            }
            NativeMethods.Reading[] readings = measurements.ToNative();
            var native = new NativeMethods.Options
            {
                WhiteX = options.WhiteX ?? 0,
                WhiteY = options.WhiteY ?? 0,
                Luminance = options.Luminance ?? 0,
                ClipPercent = options.ClipPercent,
                LuminanceTolerancePercent = tolerances.LuminancePercent,
                DeltaUvTolerance = tolerances.DeltaUv,
                Deadband = options.Deadband,
            };
            NativeMethods.Gains[] gains = GainsOf(measurements, takenAt, true);
            NativeMethods.Gains[] present = options.Present == null ? null : GainsOf(measurements, options.Present, false);
            Failures.Check(NativeMethods.calibration_solve(readings, gains, present, readings.Length, ref native, options.Exclude, out IntPtr solved));
            try
            {
                NativeMethods.calibration_solution_target(solved, out NativeMethods.TargetWhite target);
                var results = new NativeMethods.ModuleResult[NativeMethods.calibration_solution_count(solved)];
                NativeMethods.calibration_solution_modules(solved, results, results.Length);
                var modules = new ModuleSolution[results.Length];
                for (int i = 0; i < results.Length; ++i)
                {
                    modules[i] = new ModuleSolution(results[i]);
                }
                var refused = new Refusal[NativeMethods.calibration_solution_refusal_count(solved)];
                for (int i = 0; i < refused.Length; ++i)
                {
                    IntPtr reason = NativeMethods.calibration_solution_refusal(solved, i, out int cabinet, out int module);
                    refused[i] = new Refusal(new ModuleId(cabinet, module), System.Runtime.InteropServices.Marshal.PtrToStringAnsi(reason));
                }
                var copied = new Tolerances { LuminancePercent = tolerances.LuminancePercent, DeltaUv = tolerances.DeltaUv };
                return new Solution(new Target(target.X, target.Y, target.Luminance), target.ReachableLuminance, copied, modules, refused);
            }
            finally
            {
                NativeMethods.calibration_solution_free(solved);
            }
        }

        // Each reading's gains from the set; the readings' own first when asked.
        private static NativeMethods.Gains[] GainsOf(Measurements measurements, WallGainSet set, bool readingsFirst)
        {
            var gains = new NativeMethods.Gains[measurements.Modules.Count];
            for (int i = 0; i < gains.Length; ++i)
            {
                ModuleReading m = measurements.Modules[i];
                Gains given = set[m.Cabinet, m.Module];
                gains[i] = (readingsFirst && m.TakenAt.HasValue ? m.TakenAt.Value : given).ToNative();
            }
            return gains;
        }
    }
}
