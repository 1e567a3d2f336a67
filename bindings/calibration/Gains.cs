using System;

namespace LedWall.Calibration
{
    /// <summary>A module's red, green and blue gains as the controller holds them, 0 to 127.</summary>
    public struct Gains
    {
        /// <summary>The highest gain: the primary at its native light.</summary>
        public const int Max = 127;

        /// <summary>Makes the gains.</summary>
        /// <param name="red">Red, 0 to 127.</param>
        /// <param name="green">Green, 0 to 127.</param>
        /// <param name="blue">Blue, 0 to 127.</param>
        public Gains(int red, int green, int blue)
        {
            Red = red;
            Green = green;
            Blue = blue;
        }

        /// <summary>Red, 0 to 127.</summary>
        public int Red { get; }

        /// <summary>Green, 0 to 127.</summary>
        public int Green { get; }

        /// <summary>Blue, 0 to 127.</summary>
        public int Blue { get; }

        /// <summary>"red, green, blue".</summary>
        /// <returns>The three gains.</returns>
        public override string ToString()
        {
            return Red + ", " + Green + ", " + Blue;
        }

        internal static Gains Of(NativeMethods.Gains g)
        {
            return new Gains(g.Red, g.Green, g.Blue);
        }

        internal NativeMethods.Gains ToNative()
        {
            return new NativeMethods.Gains { Red = Red, Green = Green, Blue = Blue };
        }
    }

    /// <summary>The gains of every module of cabinets 0 to CabinetCount - 1.</summary>
    public sealed class WallGainSet
    {
        private readonly NativeMethods.Gains[] mGains;

        internal WallGainSet(NativeMethods.Gains[] gains)
        {
            mGains = gains;
        }

        /// <summary>A wall of <paramref name="cabinetCount"/> cabinets, every module at the given gains.</summary>
        /// <param name="cabinetCount">The cabinets, 0 to 96.</param>
        /// <param name="gains">Every module's gains.</param>
        public WallGainSet(int cabinetCount, Gains gains)
        {
            if (cabinetCount < 0 || cabinetCount > NativeMethods.BackupCabinets)
            {
                throw new ArgumentOutOfRangeException(nameof(cabinetCount));
            }
            mGains = new NativeMethods.Gains[cabinetCount * NativeMethods.ModulesPerCabinet];
            for (int i = 0; i < mGains.Length; ++i)
            {
                mGains[i] = gains.ToNative();
            }
        }

        /// <summary>The cabinets held.</summary>
        public int CabinetCount
        {
            get { return mGains.Length / NativeMethods.ModulesPerCabinet; }
        }

        /// <summary>A module's gains.</summary>
        /// <param name="cabinet">The cabinet, 0 to CabinetCount - 1.</param>
        /// <param name="module">The module, 0 to 23.</param>
        /// <exception cref="System.ArgumentOutOfRangeException">No such module.</exception>
        public Gains this[int cabinet, int module]
        {
            get { return Gains.Of(mGains[IndexOf(cabinet, module)]); }
            set { mGains[IndexOf(cabinet, module)] = value.ToNative(); }
        }

        internal NativeMethods.Gains[] Native
        {
            get { return mGains; }
        }

        internal WallGainSet Copy()
        {
            return new WallGainSet((NativeMethods.Gains[])mGains.Clone());
        }

        private int IndexOf(int cabinet, int module)
        {
            if (cabinet < 0 || cabinet >= CabinetCount)
            {
                throw new ArgumentOutOfRangeException(nameof(cabinet));
            }
            if (module < 0 || module >= NativeMethods.ModulesPerCabinet)
            {
                throw new ArgumentOutOfRangeException(nameof(module));
            }
            return cabinet * NativeMethods.ModulesPerCabinet + module;
        }
    }
}
