using System;
using System.IO;

namespace LedWall.Calibration
{
    // The native result codes as the exceptions a .NET host expects, each with
    // the native side's message.
    internal static class Failures
    {
        public static void Check(int result)
        {
            if (result == NativeMethods.Ok)
            {
                return;
            }
            string message = NativeMethods.Message();
            switch (result)
            {
                case NativeMethods.BadArgument:
                    throw new ArgumentException(message);
                case NativeMethods.BadFile:
                    throw new FormatException(message);
                case NativeMethods.Unsolvable:
                    throw new InvalidOperationException(message);
                case NativeMethods.NoRoom:
                    throw new OutOfMemoryException(message);
                default:
                    throw new IOException(message);
            }
        }
    }
}
