using CabinetModeNamespace;
using WallTests;
using Xunit;

namespace TessmoorTests
{
    public sealed class Shape
    {
        [Fact]
        public void TessmoorIsAPlainClassWithExactlyTheQuillonMethods()
        {
            Assert.Equal("CabinetModeNamespace.Tessmoor", typeof(Tessmoor).FullName);
            Assert.Equal("Tessmoor", typeof(Tessmoor).Assembly.GetName().Name);
            ClassShape.AssertBindingClass(typeof(Tessmoor), "mQuillon", new[]
            {
                "Boolean DemoMode(Int32 nMode, Boolean isPixel25, SByte* str)",
                "Boolean OpenCabinetConnection()",
                "Boolean CheckEn()",
                "Boolean IsUseTGAM1(Int32 nMode)",
                "Boolean IsUseDGAM0(Int32 nMode)",
                "Boolean IsUseDGAM1(Int32 nMode)",
                "Void SendOneData(Int32 addr, Int32 data)",
                "Boolean OnDgamRGB1File()",
                "Boolean OnTgamRGB1File()",
                "Boolean OnDgamRGB0File()",
                "Boolean SendDgamLut(Int32 nColor, Int32* LUT)",
                "Boolean SendTgamLut(Int32 nColor, Int32* LUT)",
                "Boolean CheckVersion()",
                "Void ReadMultiData_EP(Int32 addr, Int32* data, Int32 data_num)",
                "Void SendMultiData(Int32 addr, Int32* data, Int32 start_index, Int32 data_num)",
                "Boolean ReadBinFile(Boolean isPixel25, SByte* str)",
                "Void WriteBinFile()",
                "Boolean ReadEEPROM()",
                "Boolean WriteEEPROM()",
                "Boolean SaveEEPROMImage()",
                "Boolean PasingEEPROM()",
            });
        }

        [Fact]
        public void EveryNativeEntryResolvesAndPassesBooleansAsOneByte()
        {
            ClassShape.AssertNativeMethods(typeof(Tessmoor).Assembly.GetType("CabinetModeNamespace.NativeMethods", throwOnError: true)!);
        }
    }
}
