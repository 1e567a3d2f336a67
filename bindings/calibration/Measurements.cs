using System.Collections.ObjectModel;
using LedWallBindings;

namespace LedWall.Calibration
{
    /// <summary>CIE 1931 tristimulus values in cd/m² (Y is the luminance).</summary>
    public struct Xyz
    {
        /// <summary>Makes the values.</summary>
        /// <param name="x">X.</param>
        /// <param name="y">Y, the luminance.</param>
        /// <param name="z">Z.</param>
        public Xyz(double x, double y, double z)
        {
            X = x;
            Y = y;
            Z = z;
        }

        /// <summary>X in cd/m².</summary>
        public double X { get; }

        /// <summary>Y, the luminance, in cd/m².</summary>
        public double Y { get; }

        /// <summary>Z in cd/m².</summary>
        public double Z { get; }

        internal static Xyz Of(NativeMethods.Tristimulus v)
        {
            return new Xyz(v.X, v.Y, v.Z);
        }

        internal NativeMethods.Tristimulus ToNative()
        {
            return new NativeMethods.Tristimulus { X = X, Y = Y, Z = Z };
        }
    }

    /// <summary>What the colorimeter read of one module, each pattern at full drive.</summary>
    public sealed class ModuleReading
    {
        internal ModuleReading(NativeMethods.Reading r)
        {
            Cabinet = r.Cabinet;
            Module = r.Module;
            White = Xyz.Of(r.White);
            Red = Xyz.Of(r.Red);
            Green = Xyz.Of(r.Green);
            Blue = Xyz.Of(r.Blue);
            TakenAt = r.TakenAtKnown != 0 ? Gains.Of(r.TakenAt) : (Gains?)null;
        }

        /// <summary>The cabinet, from 0.</summary>
        public int Cabinet { get; }

        /// <summary>The module in its cabinet, 0 to 23.</summary>
        public int Module { get; }

        /// <summary>Full white.</summary>
        public Xyz White { get; }

        /// <summary>Full red.</summary>
        public Xyz Red { get; }

        /// <summary>Full green.</summary>
        public Xyz Green { get; }

        /// <summary>Full blue.</summary>
        public Xyz Blue { get; }

        /// <summary>The gains the module held while it was read, when the file gives them (its gain columns); otherwise null.</summary>
        public Gains? TakenAt { get; }

        internal NativeMethods.Reading ToNative()
        {
            return new NativeMethods.Reading
            {
                Cabinet = Cabinet,
                Module = Module,
                White = White.ToNative(),
                Red = Red.ToNative(),
                Green = Green.ToNative(),
                Blue = Blue.ToNative(),
                TakenAtKnown = TakenAt.HasValue ? (byte)1 : (byte)0,
                TakenAt = TakenAt.GetValueOrDefault().ToNative(),
            };
        }
    }

    /// <summary>
    /// A measurement file: every module's white, red, green and blue in cd/m²,
    /// whatever instrument took them, read as <c>wallctl</c> reads it.
    /// </summary>
    public sealed class Measurements
    {
        private Measurements(int cabinetCount, int[] leftOut, ModuleReading[] modules)
        {
            CabinetCount = cabinetCount;
            LeftOut = new ReadOnlyCollection<int>(leftOut);
            Modules = new ReadOnlyCollection<ModuleReading>(modules);
        }

        /// <summary>The wall the file covers: cabinets 0 to CabinetCount - 1.</summary>
        public int CabinetCount { get; }

        /// <summary>The cabinets whose readings were not needed (their rows passed over), as given to <see cref="Load"/>.</summary>
        public ReadOnlyCollection<int> LeftOut { get; }

        /// <summary>Every module's readings, cabinet by cabinet, module by module, none of the cabinets left out.</summary>
        public ReadOnlyCollection<ModuleReading> Modules { get; }

        /// <summary>
        /// Reads a measurement file of a wall of <paramref name="cabinetCount"/>
        /// cabinets: CSV for a name ending in <c>.csv</c> (header
        /// <c>cabinet,module,pattern,X,Y,Z</c>), CGATS text otherwise (sample names
        /// <c>"CABINET-MODULE-PATTERN"</c>). The file must hold exactly one
        /// reading of white, red, green and blue of every module of the wall but
        /// those of the cabinets left out, each a finite non-negative number; the
        /// optional columns <c>gainRed,gainGreen,gainBlue</c> (CGATS:
        /// <c>GAIN_RED</c>, <c>GAIN_GREEN</c>, <c>GAIN_BLUE</c>) give the gains each
        /// module was read at (<see cref="ModuleReading.TakenAt"/>). The wall's size is given, not taken from
        /// the file, so that a file that lacks the last cabinets is refused rather
        /// than read as a smaller wall (<see cref="WallGains.CabinetCount"/> gives
        /// it for a wall on the bridge).
        /// </summary>
        /// <param name="path">The file's path.</param>
        /// <param name="cabinetCount">The wall's cabinets, 1 to 96.</param>
        /// <param name="leftOut">Cabinets whose readings are not needed, such as cabinets that did not answer; their rows are passed over.</param>
        /// <returns>The file's readings.</returns>
        /// <exception cref="System.FormatException">The file cannot be read or is not
        /// a whole measurement of the wall; the message is <c>FILE:LINE: reason</c>.</exception>
        /// <exception cref="System.ArgumentException">No path, or a cabinet count out of range.</exception>
        /// <exception cref="System.DllNotFoundException">A native library is missing:
        /// CalibrationNative, Lumitrim, wallplatform or the bridge library Tavlink that
        /// Lumitrim imports.</exception>
        /// <exception cref="System.EntryPointNotFoundException">CalibrationNative lacks
        /// an entry this assembly calls (a native library of another version).</exception>
        public static Measurements Load(string path, int cabinetCount, params int[] leftOut)
        {
            NativeBinding.BindAll(typeof(NativeMethods));
            if (path == null)
            {
                throw new System.ArgumentNullException(nameof(path));
            }
            leftOut = leftOut ?? new int[0];
            Failures.Check(NativeMethods.calibration_measurements_read(path, cabinetCount, leftOut, leftOut.Length, out System.IntPtr read));
            try
            {
                var readings = new NativeMethods.Reading[NativeMethods.calibration_measurements_count(read)];
                NativeMethods.calibration_measurements_get(read, readings, readings.Length);
                var modules = new ModuleReading[readings.Length];
                for (int i = 0; i < readings.Length; ++i)
                {
                    modules[i] = new ModuleReading(readings[i]);
                }
                return new Measurements(cabinetCount, (int[])leftOut.Clone(), modules);
            }
            finally
            {
                NativeMethods.calibration_measurements_free(read);
            }
        }

        internal NativeMethods.Reading[] ToNative()
        {
            var readings = new NativeMethods.Reading[Modules.Count];
            for (int i = 0; i < readings.Length; ++i)
            {
                readings[i] = Modules[i].ToNative();
            }
            return readings;
        }
    }
}
