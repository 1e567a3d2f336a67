using System;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using CabinetModeNamespace;
using WallTests;
using Xunit;

namespace TessmoorTests
{
    // Each Tessmoor owns one Quillon of its own, which nothing ever frees.
    public sealed unsafe class Ownership : IDisposable
    {
        private readonly ScratchFolder scratch = new ScratchFolder();

        public Ownership()
        {
            Wall.Reset();
        }

        public void Dispose()
        {
            scratch.Dispose();
        }

        [Fact]
        public void TwoInstancesHoldSeparateImages()
        {
            // Mode 1 of this image selects device gamma #1; the other image has none.
            string selecting = Images.WriteExample(scratch.File("selecting.bin"), extraWrites: (1, 151, 1));
            string plain = Images.WriteExample(scratch.File("plain.bin"), version: "V2.0");
            var first = new Tessmoor();
            var second = new Tessmoor();
            Load(first, selecting);
            Assert.True(first.IsUseDGAM1(1));
            Assert.False(second.IsUseDGAM1(1));

            Load(second, plain);
            Assert.True(first.IsUseDGAM1(1));
            Assert.False(second.IsUseDGAM1(1));
            Assert.True(first.WriteEEPROM());
            Assert.Equal(File.ReadAllBytes(selecting), Wall.ReadEeprom(0, 131072));
        }

        [Fact]
        public void ACollectedInstanceLeavesItsQuillonAliveAndTheBridgeUntouched()
        {
            void* quillon = LoadedInstanceDroppedAtOnce(Images.WriteExample(scratch.File("selecting.bin"), extraWrites: (1, 151, 1)));
            Wall.ClearTrace();
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            Wall.AssertTrace();
            // The parsed image is still there, behind the same pointer.
            Assert.True(ShimEntries.tessmoor_IsUseDGAM1(quillon, 1));
            Assert.False(ShimEntries.tessmoor_IsUseDGAM1(quillon, 2));
        }

        [Fact]
        public void TheExportedDestructorLeavesTheBridgeAsItWas()
        {
            void* quillon = ShimEntries.tessmoor_new();
            Assert.True(quillon != null);
            ShimEntries.tessmoor_delete(quillon);
            Wall.AssertTrace();
        }

        [Fact]
        public void EntriesWithoutAQuillonGiveTheFailureValueAndLeaveTheBridgeAlone()
        {
            Assert.False(ShimEntries.tessmoor_OpenCabinetConnection(null));
            ShimEntries.tessmoor_SendOneData(null, 388, 1);
            Wall.AssertTrace();
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void* LoadedInstanceDroppedAtOnce(string image)
        {
            var port = new Tessmoor();
            Load(port, image);
            object boxed = typeof(Tessmoor).GetField("mQuillon", BindingFlags.Instance | BindingFlags.NonPublic)!.GetValue(port)!;
            return Pointer.Unbox(boxed);
        }

        private static void Load(Tessmoor port, string image)
        {
            using (var path = new AnsiString(image))
            {
                Assert.True(port.ReadBinFile(false, path.Pointer));
            }
        }
    }

    // The shim's entries called directly, as no host does.
    internal static unsafe class ShimEntries
    {
        [DllImport("TessmoorNative", CallingConvention = CallingConvention.Cdecl)]
        internal static extern void* tessmoor_new();

        [DllImport("TessmoorNative", CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tessmoor_delete(void* quillon);

        [DllImport("TessmoorNative", CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_IsUseDGAM1(void* quillon, int nMode);

        [DllImport("TessmoorNative", CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool tessmoor_OpenCabinetConnection(void* quillon);

        [DllImport("TessmoorNative", CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tessmoor_SendOneData(void* quillon, int addr, int data);
    }
}
