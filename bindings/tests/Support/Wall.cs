using System;
using System.Runtime.InteropServices;
using Xunit;

namespace WallTests
{
    // The simulated wall and the process clock, through the C entry points of
    // libwallcontrol. Every test starts from Reset: a fresh wall with the bridge
    // device open, virtual time, an empty trace.
    internal static unsafe class Wall
    {
        // Bus address at which every cabinet listens.
        public const int AllCabinets = 0x12;
        public const int NoBridge = 255;

        public static void Reset(int cabinets = 4, bool bridgeAttached = true)
        {
            wall_reset(cabinets, bridgeAttached ? 1 : 0);
        }

        public static int TraceLength => wall_trace_length();

        public static long VirtualElapsed => wall_virtual_elapsed();

        public static void ClearTrace()
        {
            wall_clear_trace();
        }

        // Compares the whole trace with the expected accesses; on a mismatch
        // shows both, one access per line.
        public static void AssertTrace(params Access[] expected)
        {
            wall_expect_clear();
            foreach (Access access in expected)
            {
                access.Expect();
            }
            string mismatch = Marshal.PtrToStringAnsi(wall_trace_mismatch())!;
            Assert.True(mismatch.Length == 0, mismatch);
        }

        public static int Register(int cabinet, int reg)
        {
            return wall_register(cabinet, reg);
        }

        public static void SetRegisterOnEveryCabinet(int cabinets, int reg, int value)
        {
            for (int cabinet = 0; cabinet < cabinets; ++cabinet)
            {
                wall_set_register(cabinet, reg, value);
            }
        }

        public static void WriteEeprom(int address, byte[] bytes)
        {
            fixed (byte* data = bytes)
            {
                wall_write_eeprom(address, data, bytes.Length);
            }
        }

        public static byte[] ReadEeprom(int address, int count)
        {
            var bytes = new byte[count];
            fixed (byte* data = bytes)
            {
                wall_read_eeprom(address, data, count);
            }
            return bytes;
        }

        // The wall's colorimeter: a measurement file (CSV) of cabinets
        // 0 .. cabinets - 1, the instrument's noise times `noise`.
        public static void Measure(string path, int cabinets, double noise = 1, ulong seed = 1)
        {
            Assert.Equal(1, wall_measure(path, cabinets, noise, seed));
        }

        // The next save dialogs answer with this path, or are cancelled (null).
        public static void AnswerSaveDialog(string? path)
        {
            wall_answer_save_dialog(path);
        }

        private const string Control = "wallcontrol";

        [DllImport(Control)] private static extern void wall_reset(int cabinetCount, int bridgeAttached);
        [DllImport(Control)] private static extern long wall_virtual_elapsed();
        [DllImport(Control)] private static extern void wall_clear_trace();
        [DllImport(Control)] private static extern int wall_trace_length();
        [DllImport(Control)] private static extern void wall_expect_clear();
        [DllImport(Control)] internal static extern void wall_expect_search(int result);
        [DllImport(Control)] internal static extern void wall_expect_open(int index);
        [DllImport(Control)] internal static extern void wall_expect_close(int index);
        [DllImport(Control)] internal static extern void wall_expect_write(int bus, int reg, int value);
        [DllImport(Control)] internal static extern void wall_expect_read(int bus, int reg, int value);
        [DllImport(Control)] internal static extern void wall_expect_write_block(int bus, int start, int* words, int count);
        [DllImport(Control)] internal static extern void wall_expect_wait(int milliseconds);
        [DllImport(Control)] private static extern IntPtr wall_trace_mismatch();
        [DllImport(Control)] private static extern int wall_register(int cabinet, int reg);
        [DllImport(Control)] private static extern void wall_set_register(int cabinet, int reg, int value);
        [DllImport(Control)] private static extern void wall_write_eeprom(int address, byte* bytes, int count);
        [DllImport(Control)] private static extern void wall_read_eeprom(int address, byte* bytes, int count);
        [DllImport(Control)] private static extern int wall_measure([MarshalAs(UnmanagedType.LPStr)] string path, int cabinets, double noise, ulong seed);
        [DllImport(Control)] private static extern void wall_answer_save_dialog([MarshalAs(UnmanagedType.LPStr)] string? path);
    }

    // One expected bridge call or wait, built with the simulated wall's own
    // builders so that it compares and prints exactly as the trace does.
    internal sealed unsafe class Access
    {
        private readonly Action expect;

        private Access(Action expect)
        {
            this.expect = expect;
        }

        public void Expect()
        {
            expect();
        }

        public static Access Search(int result) => new Access(() => Wall.wall_expect_search(result));
        public static Access Open(int index) => new Access(() => Wall.wall_expect_open(index));
        public static Access Close(int index) => new Access(() => Wall.wall_expect_close(index));
        public static Access Write(int bus, int reg, int value) => new Access(() => Wall.wall_expect_write(bus, reg, value));
        public static Access Read(int bus, int reg, int value) => new Access(() => Wall.wall_expect_read(bus, reg, value));
        public static Access Wait(int milliseconds) => new Access(() => Wall.wall_expect_wait(milliseconds));

        public static Access WriteBlock(int bus, int start, ReadOnlySpan<int> words)
        {
            int[] copy = words.ToArray();
            return new Access(() =>
            {
                fixed (int* data = copy)
                {
                    Wall.wall_expect_write_block(bus, start, data, copy.Length);
                }
            });
        }
    }
}
