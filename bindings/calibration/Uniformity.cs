using System;
using LedWallBindings;

namespace LedWall.Calibration
{
    /// <summary>How even a wall's white is: the figures of a calibration report.</summary>
    public sealed class UniformityFigures
    {
        internal UniformityFigures(NativeMethods.Figures f)
        {
            MeanLuminance = f.MeanLuminance;
            MinLuminance = f.MinLuminance;
            MaxLuminance = f.MaxLuminance;
            LuminanceRange = f.LuminanceRange;
            LuminanceDeviation = f.LuminanceDeviation;
            MaxDeltaUv = f.MaxDeltaUv;
            P95DeltaUv = f.P95DeltaUv;
            MaxNeighbourDeltaUv = f.MaxNeighbourDeltaUv;
            MaxNeighbourLuminanceStep = f.MaxNeighbourLuminanceStep;
            MeanDeltaE00 = f.MeanDeltaE00;
            P95DeltaE00 = f.P95DeltaE00;
            MaxDeltaE00 = f.MaxDeltaE00;
            LuminancePass = f.LuminancePass != 0;
            ChromaticityPass = f.ChromaticityPass != 0;
        }

        /// <summary>Mean module luminance in cd/m².</summary>
        public double MeanLuminance { get; }

        /// <summary>Lowest module luminance in cd/m².</summary>
        public double MinLuminance { get; }

        /// <summary>Highest module luminance in cd/m².</summary>
        public double MaxLuminance { get; }

        /// <summary>(max - min) / mean luminance.</summary>
        public double LuminanceRange { get; }

        /// <summary>Standard deviation / mean luminance.</summary>
        public double LuminanceDeviation { get; }

        /// <summary>Largest Δu'v' to the target chromaticity.</summary>
        public double MaxDeltaUv { get; }

        /// <summary>95th percentile of Δu'v' to the target chromaticity.</summary>
        public double P95DeltaUv { get; }

        /// <summary>Largest Δu'v' between modules that touch on the wall.</summary>
        public double MaxNeighbourDeltaUv { get; }

        /// <summary>Largest |Ya - Yb| / mean of the pair between modules that touch.</summary>
        public double MaxNeighbourLuminanceStep { get; }

        /// <summary>Mean CIEDE2000 to the target white.</summary>
        public double MeanDeltaE00 { get; }

        /// <summary>95th percentile of CIEDE2000 to the target white.</summary>
        public double P95DeltaE00 { get; }

        /// <summary>Largest CIEDE2000 to the target white.</summary>
        public double MaxDeltaE00 { get; }

        /// <summary>Every module within ± the luminance tolerance of the target luminance.</summary>
        public bool LuminancePass { get; }

        /// <summary>Every module within the Δu'v' tolerance of the target chromaticity.</summary>
        public bool ChromaticityPass { get; }

        /// <summary>Both passes.</summary>
        public bool Pass
        {
            get { return LuminancePass && ChromaticityPass; }
        }
    }

    /// <summary>The uniformity figures <c>wallctl calibrate</c> reports.</summary>
    public static class Uniformity
    {
        /// <summary>
        /// The figures of the measured whites against a target. Neighbours are the
        /// modules that touch left-right or top-bottom, across cabinet edges too,
        /// with the cabinets in rows of <paramref name="cabinetsPerRow"/> as
        /// <c>wallctl picture wall</c> draws them (each cabinet 4 × 6 modules).
        /// </summary>
        /// <param name="measurements">The measured whites.</param>
        /// <param name="target">The target, such as <see cref="Solution.Target"/>.</param>
        /// <param name="tolerances">The pass limits; null: the defaults.</param>
        /// <param name="cabinetsPerRow">Cabinets per row of the wall (wallctl's <c>--width</c>, default 12).</param>
        /// <returns>The figures.</returns>
        /// <exception cref="System.ArgumentException">A target that is no chromaticity, or no cabinets per row.</exception>
        /// <exception cref="System.InvalidOperationException">Whites the figures cannot be worked out from.</exception>
        /// <exception cref="System.DllNotFoundException">A native library is missing.</exception>
        /// <exception cref="System.EntryPointNotFoundException">CalibrationNative lacks an entry.</exception>
        public static UniformityFigures Of(Measurements measurements, Target target, Tolerances tolerances, int cabinetsPerRow = 12)
        {
            NativeBinding.BindAll(typeof(NativeMethods));
            if (measurements == null)
            {
                throw new ArgumentNullException(nameof(measurements));
            }
            if (target == null)
            {
                throw new ArgumentNullException(nameof(target));
            }
            tolerances = tolerances ?? new Tolerances();
            NativeMethods.Reading[] readings = measurements.ToNative();
            NativeMethods.TargetWhite white = target.ToNative();
            Failures.Check(NativeMethods.calibration_uniformity_of(readings, readings.Length, ref white, tolerances.LuminancePercent, tolerances.DeltaUv, cabinetsPerRow, out NativeMethods.Figures figures));
            return new UniformityFigures(figures);
        }
    }
}
