using System;
using System.IO;
using System.Runtime.InteropServices;

namespace WallTests
{
    // An empty working folder for one test: the libraries write their files
    // (the EEPROM dumps, "EEPROM.ini") relative to the current directory.
    internal sealed class ScratchFolder : IDisposable
    {
        private readonly string previous;

        public ScratchFolder()
        {
            previous = Directory.GetCurrentDirectory();
            Path = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "wall-bindings-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(Path);
            Directory.SetCurrentDirectory(Path);
        }

        public string Path { get; }

        public string File(string name) => System.IO.Path.Combine(Path, name);

        public void Dispose()
        {
            Directory.SetCurrentDirectory(previous);
            Directory.Delete(Path, recursive: true);
        }
    }

    // A zero-terminated 8-bit string in unmanaged memory, as the libraries
    // take paths.
    internal sealed unsafe class AnsiString : IDisposable
    {
        private readonly IntPtr text;

        public AnsiString(string value)
        {
            text = Marshal.StringToHGlobalAnsi(value);
        }

        public sbyte* Pointer => (sbyte*)text;

        public void Dispose()
        {
            Marshal.FreeHGlobal(text);
        }
    }

    // Bin images authored with the image writer.
    internal static class Images
    {
        // The example content: `gammaSets` gamma sets and `modes` demo modes of
        // `writesPerMode` distinct register writes each (mode m writes register
        // 0x100 + i with m * 0x1000 + i), plus the extra writes given.
        public static string WriteExample(string path, string version = "V1.0", int gammaSets = 3, int modes = 10,
                                          int writesPerMode = 16, params (int mode, int reg, int value)[] extraWrites)
        {
            wall_image_begin(version, gammaSets, modes, writesPerMode);
            foreach (var (mode, reg, value) in extraWrites)
            {
                wall_image_add_write(mode, reg, value);
            }
            if (wall_image_save(path) != 1)
            {
                throw new InvalidOperationException("the image writer could not write " + path);
            }
            return path;
        }

        private const string Control = "wallcontrol";

        [DllImport(Control)] private static extern void wall_image_begin([MarshalAs(UnmanagedType.LPStr)] string version, int gammaSets, int modes, int writesPerMode);
        [DllImport(Control)] private static extern void wall_image_add_write(int mode, int reg, int value);
        [DllImport(Control)] private static extern int wall_image_save([MarshalAs(UnmanagedType.LPStr)] string path);
    }
}
