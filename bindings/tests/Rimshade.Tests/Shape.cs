using EdgeCorrectionNamespace;
using WallTests;
using Xunit;

namespace RimshadeTests
{
    public sealed class Shape
    {
        [Fact]
        public void RimshadeIsAPlainClassWithExactlyTheEngineMethods()
        {
            Assert.Equal("EdgeCorrectionNamespace.Rimshade", typeof(Rimshade).FullName);
            Assert.Equal("Rimshade", typeof(Rimshade).Assembly.GetName().Name);
            const string Edges = "Int32 edgeTop, Int32 edgeBottom, Int32 edgeLeft, Int32 edgeRight";
            const string Preview = "Boolean isCabinetMode, Int32 value, Int32 cabinetID, Int32 moduleID";
            ClassShape.AssertBindingClass(typeof(Rimshade), "mEdgeCorrectionPort", new[]
            {
                "Void Init()",
                "Void ConnectUSB()",
                "Boolean OpenCabinetConnection()",
                "Void ResetModuleCorrection(Int32 cabinet, Int32 module, " + Edges + ")",
                "Void ImportWriteModuleCorrection(Int32 cabinet, Int32 module, " + Edges + ")",
                "Void WriteModuleCorrection(Int32 cabinet, Int32 module, " + Edges + ")",
                "Void WriteLumitrim(Int32 cabinetId, " + Edges + ")",
                "Int32 ReadCabinetEdge(Int32 cabinetId, Int32 cabinetEdge)",
                "Int32 ReadModuleEdge(Int32 cabinetID, Int32 moduleID, Int32 sideTBLR)",
                "Void ShowEdgeCorrection(Boolean isEnabled, Boolean isCabinetMode)",
                "Int32 OnBPatternWhiteAny(Double percent)",
                "Int32 OnBPatternRedAny(Double percent)",
                "Int32 OnBPatternGreenAny(Double percent)",
                "Int32 OnBPatternBlueAny(Double percent)",
                "Int32 OnBPatternYellowAny(Double percent)",
                "Int32 OnBPatternMagentaAny(Double percent)",
                "Int32 OnBPatternCyanAny(Double percent)",
                "Int32 OnBPatternAny50(Int32 red, Int32 green, Int32 blue)",
                "Void OnBPatternBypass()",
                "Void PreviewTop(" + Preview + ")",
                "Void PreviewBottom(" + Preview + ")",
                "Void PreviewLeft(" + Preview + ")",
                "Void PreviewRight(" + Preview + ")",
                "Boolean ResetModule()",
                "Boolean ResetCabinet(Int32 AllEdges1_OuterEdges2, Boolean PixelPitch33_4K, Boolean allCabinets, Int32 singleCabinetID)",
                "Boolean CheckConnection()",
                "Void OnTheFly()",
            });
        }

        [Fact]
        public void EveryNativeEntryResolvesAndPassesBooleansAsOneByte()
        {
            ClassShape.AssertNativeMethods(typeof(Rimshade).Assembly.GetType("EdgeCorrectionNamespace.NativeMethods", throwOnError: true)!);
        }
    }
}
