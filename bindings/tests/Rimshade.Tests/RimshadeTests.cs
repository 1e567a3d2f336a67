using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using EdgeCorrectionNamespace;
using WallTests;
using Xunit;

namespace RimshadeTests
{
    // Calls through Rimshade reach the engine in Ferrox with the arguments
    // unchanged and in order, as its journal records them; the engine's results
    // come back unchanged.
    public sealed class Forwarding
    {
        private const int Cabinets = 4;
        private const int Refused = -1;
        private const int Neutral = 100;

        public Forwarding()
        {
            Wall.Reset(Cabinets);
            Engine.ClearJournal();
        }

        [Fact]
        public void CreatingARimshadeMakesNoEngineCall()
        {
            _ = new Rimshade();
            Assert.Equal("", Engine.Journal);
            Wall.AssertTrace();
        }

        [Fact]
        public void WriteLumitrimPassesItsFiveValuesInOrderAndNothingElse()
        {
            var port = InitialisedPort();
            port.WriteLumitrim(5, 1, 2, 3, 4);
            Assert.Equal("WriteLumitrim(5, 1, 2, 3, 4)\n", Engine.Journal);
            Assert.Equal(new[] { 1, 2, 3, 4 }, new[] { 0, 1, 2, 3 }.Select(side => port.ReadCabinetEdge(5, side)));
        }

        // Each method with arguments that tell every position apart.
        private static readonly Dictionary<string, (Action<Rimshade> call, string journal)> Calls = new()
        {
            ["Init"] = (r => r.Init(), "Init()"),
            ["ConnectUSB"] = (r => r.ConnectUSB(), "ConnectUSB()"),
            ["OpenCabinetConnection"] = (r => r.OpenCabinetConnection(), "OpenCabinetConnection()"),
            ["ResetModuleCorrection"] = (r => r.ResetModuleCorrection(7, 8, 1, 0, -1, 2), "ResetModuleCorrection(7, 8, 1, 0, -1, 2)"),
            ["ImportWriteModuleCorrection"] = (r => r.ImportWriteModuleCorrection(1, 2, 3, 4, 5, 6), "ImportWriteModuleCorrection(1, 2, 3, 4, 5, 6)"),
            ["WriteModuleCorrection"] = (r => r.WriteModuleCorrection(6, 5, 4, 3, 2, 1), "WriteModuleCorrection(6, 5, 4, 3, 2, 1)"),
            ["WriteLumitrim"] = (r => r.WriteLumitrim(-5, 10, 20, 30, 40), "WriteLumitrim(-5, 10, 20, 30, 40)"),
            ["ReadCabinetEdge"] = (r => r.ReadCabinetEdge(9, 3), "ReadCabinetEdge(9, 3)"),
            ["ReadModuleEdge"] = (r => r.ReadModuleEdge(9, 23, 2), "ReadModuleEdge(9, 23, 2)"),
            ["ShowEdgeCorrection"] = (r => r.ShowEdgeCorrection(false, true), "ShowEdgeCorrection(false, true)"),
            ["OnBPatternWhiteAny"] = (r => r.OnBPatternWhiteAny(100), "OnBPatternWhiteAny(100)"),
            ["OnBPatternRedAny"] = (r => r.OnBPatternRedAny(12.5), "OnBPatternRedAny(12.5)"),
            ["OnBPatternGreenAny"] = (r => r.OnBPatternGreenAny(0.1), "OnBPatternGreenAny(0.1)"),
            ["OnBPatternBlueAny"] = (r => r.OnBPatternBlueAny(-0.0), "OnBPatternBlueAny(-0)"),
            ["OnBPatternYellowAny"] = (r => r.OnBPatternYellowAny(1e-300), "OnBPatternYellowAny(1e-300)"),
            ["OnBPatternMagentaAny"] = (r => r.OnBPatternMagentaAny(33.333333333333336), "OnBPatternMagentaAny(33.333333333333336)"),
            ["OnBPatternCyanAny"] = (r => r.OnBPatternCyanAny(99.9), "OnBPatternCyanAny(99.9)"),
            ["OnBPatternAny50"] = (r => r.OnBPatternAny50(1, 2, 3), "OnBPatternAny50(1, 2, 3)"),
            ["OnBPatternBypass"] = (r => r.OnBPatternBypass(), "OnBPatternBypass()"),
            ["PreviewTop"] = (r => r.PreviewTop(true, 1, 2, 3), "PreviewTop(true, 1, 2, 3)"),
            ["PreviewBottom"] = (r => r.PreviewBottom(false, 4, 5, 6), "PreviewBottom(false, 4, 5, 6)"),
            ["PreviewLeft"] = (r => r.PreviewLeft(true, 7, 8, 9), "PreviewLeft(true, 7, 8, 9)"),
            ["PreviewRight"] = (r => r.PreviewRight(false, 10, 11, 12), "PreviewRight(false, 10, 11, 12)"),
            ["ResetModule"] = (r => r.ResetModule(), "ResetModule()"),
            ["ResetCabinet"] = (r => r.ResetCabinet(2, false, true, 7), "ResetCabinet(2, false, true, 7)"),
            ["CheckConnection"] = (r => r.CheckConnection(), "CheckConnection()"),
            ["OnTheFly"] = (r => r.OnTheFly(), "OnTheFly()"),
        };

        public static TheoryData<string> Methods => new TheoryData<string>(Calls.Keys);

        [Theory]
        [MemberData(nameof(Methods))]
        public void EachMethodCallsTheEngineOperationOfTheSameNameWithTheSameArguments(string method)
        {
            var port = InitialisedPort();
            var (call, journal) = Calls[method];
            call(port);
            Assert.Equal(journal + "\n", Engine.Journal);
        }

        [Fact]
        public void PercentCrossesAsA64BitDoubleAndTheLevelComesBack()
        {
            var port = InitialisedPort();
            // 12.5 % of the generator's full level 1023.
            Assert.Equal(128, port.OnBPatternRedAny(12.5));
            Assert.Equal(1023, port.OnBPatternRedAny(100));
            Assert.Equal("OnBPatternRedAny(12.5)\nOnBPatternRedAny(100)\n", Engine.Journal);
        }

        [Fact]
        public void NegativeResultsComeBackUnchanged()
        {
            var uninitialised = new Rimshade();
            Assert.Equal(Refused, uninitialised.ReadModuleEdge(0, 0, 0));
            var port = InitialisedPort();
            Assert.Equal(Refused, port.OnBPatternRedAny(-5));
            Assert.Equal(Refused, port.OnBPatternAny50(0, 0, 2000));
            Assert.Equal(Refused, port.ReadCabinetEdge(200, 0));
            Assert.Equal(Neutral, port.ReadCabinetEdge(0, 0));
        }

        [Theory]
        [InlineData(2, false, true, 0, true)]
        [InlineData(1, true, false, 3, true)]
        [InlineData(3, true, false, 0, false)]
        [InlineData(1, false, false, 500, false)]
        public void BooleansCrossAsOneByteBothWays(int edges, bool pixelPitch, bool allCabinets, int cabinet, bool result)
        {
            var port = InitialisedPort();
            Assert.Equal(result, port.ResetCabinet(edges, pixelPitch, allCabinets, cabinet));
            Assert.Equal($"ResetCabinet({edges}, {Text(pixelPitch)}, {Text(allCabinets)}, {cabinet})\n", Engine.Journal);
        }

        [Theory]
        [InlineData(1, true)]
        [InlineData(0, false)]
        public void CheckConnectionReportsWhetherTheScreenAnswers(int enableStatus, bool expected)
        {
            const int EnableStatus = 19;
            var port = InitialisedPort();
            Wall.SetRegisterOnEveryCabinet(Cabinets, EnableStatus, enableStatus);
            Assert.Equal(expected, port.CheckConnection());
            Wall.AssertTrace(Access.Read(Wall.AllCabinets, EnableStatus, enableStatus));
        }

        [Theory]
        [InlineData(true)]
        [InlineData(false)]
        public void OpenCabinetConnectionReportsWhetherABridgeWasFound(bool bridgeAttached)
        {
            Wall.Reset(Cabinets, bridgeAttached);
            var port = InitialisedPort();
            Assert.Equal(bridgeAttached, port.OpenCabinetConnection());
        }

        [Fact]
        public void PatternsReachTheWallsPatternGenerator()
        {
            InitialisedPort().OnBPatternAny50(1023, 512, 7);
            int[] registers = { 36, 37, 38, 39, 40, 41, 42, 43, 4 };
            int[] expected = { 1, 25, 25, 50, 50, 1023, 512, 7, 0 };
            for (int cabinet = 0; cabinet < Cabinets; ++cabinet)
            {
                Assert.Equal(expected, registers.Select(reg => Wall.Register(cabinet, reg)));
            }
        }

        [Fact]
        public void InstancesAreIndependentEngineObjects()
        {
            var first = InitialisedPort();
            var second = InitialisedPort();
            first.WriteLumitrim(3, 1, 2, 3, 4);
            second.WriteModuleCorrection(3, 0, 9, 9, 9, 9);
            Assert.Equal(Neutral, second.ReadCabinetEdge(3, 0));
            Assert.Equal(Neutral, first.ReadModuleEdge(3, 0, 0));
            Assert.Equal(1, first.ReadCabinetEdge(3, 0));
        }

        [Fact]
        public unsafe void TheExportedConstructionAndDestructionMakeNoEngineCall()
        {
            void* port = ShimEntries.rimshade_new();
            Assert.True(port != null);
            ShimEntries.rimshade_delete(port);
            Assert.Equal("", Engine.Journal);
        }

        [Fact]
        public unsafe void EntriesWithoutAnObjectGiveTheFailureValueAndReachNoEngine()
        {
            ShimEntries.rimshade_Init(null);
            Assert.Equal(Refused, ShimEntries.rimshade_OnBPatternRedAny(null, 50));
            Assert.False(ShimEntries.rimshade_ResetModule(null));
            Assert.Equal("", Engine.Journal);
            Wall.AssertTrace();
        }

        private static Rimshade InitialisedPort()
        {
            var port = new Rimshade();
            port.Init();
            Engine.ClearJournal();
            Wall.ClearTrace();
            return port;
        }

        private static string Text(bool value) => value ? "true" : "false";
    }

    // The engine's journal of calls, from Ferrox itself.
    internal static class Engine
    {
        public static string Journal => Marshal.PtrToStringAnsi(FerroxJournal())!;

        public static void ClearJournal()
        {
            FerroxClearJournal();
        }

        [DllImport("ferrox")] private static extern IntPtr FerroxJournal();
        [DllImport("ferrox")] private static extern void FerroxClearJournal();
    }

    // The shim's entries called directly, as no host does.
    internal static unsafe class ShimEntries
    {
        [DllImport("RimshadeNative", CallingConvention = CallingConvention.Cdecl)]
        internal static extern void* rimshade_new();

        [DllImport("RimshadeNative", CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_delete(void* port);

        [DllImport("RimshadeNative", CallingConvention = CallingConvention.Cdecl)]
        internal static extern void rimshade_Init(void* port);

        [DllImport("RimshadeNative", CallingConvention = CallingConvention.Cdecl)]
        internal static extern int rimshade_OnBPatternRedAny(void* port, double percent);

        [DllImport("RimshadeNative", CallingConvention = CallingConvention.Cdecl)]
        [return: MarshalAs(UnmanagedType.U1)]
        internal static extern bool rimshade_ResetModule(void* port);
    }
}
