using System;
using System.IO;
using System.Linq;
using CabinetModeNamespace;
using WallTests;
using Xunit;

namespace TessmoorTests
{
    // Calls through Tessmoor reach Quillon, and through it the simulated wall,
    // with the arguments unchanged; Quillon's results come back unchanged.
    public sealed unsafe class Forwarding : IDisposable
    {
        private const int Cabinets = 4;
        private const int ModeSwitch = 3;
        private const int EnableStatus = 19;
        private const int TargetGammaSelect = 129;
        private const int DeviceGammaSelect = 150;
        private const int DeviceGammaRed = 152;
        private const int EepromSize = 131072;

        private readonly ScratchFolder scratch = new ScratchFolder();

        public Forwarding()
        {
            Wall.Reset(Cabinets);
        }

        public void Dispose()
        {
            scratch.Dispose();
        }

        [Theory]
        [InlineData(388, 0x123)]
        [InlineData(300, 0xBEEF)]
        [InlineData(1, 0)]
        public void SendOneDataWritesTheRegisterWithTheValue(int addr, int data)
        {
            new Tessmoor().SendOneData(addr, data);
            Wall.AssertTrace(Access.Write(Wall.AllCabinets, addr, data));
        }

        [Fact]
        public void SendMultiDataPassesTheCallersPointerAndBothNumbersUnchanged()
        {
            int[] values = Enumerable.Range(0, 2048).Select(i => (i * 7 + 3) & 0xFFFF).ToArray();
            fixed (int* data = values)
            {
                new Tessmoor().SendMultiData(DeviceGammaRed, data, 1024, 1024);
            }
            Wall.AssertTrace(Access.WriteBlock(Wall.AllCabinets, DeviceGammaRed, values.AsSpan(1024, 1024)));
        }

        [Fact]
        public void ReadMultiDataEpFillsExactlyTheCountOfEntriesOfTheCallersMemory()
        {
            byte[] eeprom = Enumerable.Range(0, 256).Select(i => (byte)(255 - i)).ToArray();
            Wall.WriteEeprom(20, eeprom);
            int[] entries = Enumerable.Repeat(-1, 300).ToArray();
            fixed (int* data = entries)
            {
                new Tessmoor().ReadMultiData_EP(20, data, 256);
            }
            Assert.Equal(eeprom.Select(b => (int)b), entries.Take(256));
            Assert.All(entries.Skip(256), entry => Assert.Equal(-1, entry));
        }

        [Theory]
        [InlineData(true)]
        [InlineData(false)]
        public void OpenCabinetConnectionReportsWhetherABridgeWasFound(bool bridgeAttached)
        {
            Wall.Reset(Cabinets, bridgeAttached);
            Assert.Equal(bridgeAttached, new Tessmoor().OpenCabinetConnection());
            if (bridgeAttached)
            {
                Wall.AssertTrace(Access.Close(0), Access.Search(0), Access.Close(0), Access.Open(0));
            }
            else
            {
                Wall.AssertTrace(Access.Close(0), Access.Search(Wall.NoBridge));
            }
        }

        [Theory]
        [InlineData(1, true)]
        [InlineData(0, false)]
        public void CheckEnReportsWhetherTheScreenAnswers(int enableStatus, bool expected)
        {
            Wall.SetRegisterOnEveryCabinet(Cabinets, EnableStatus, enableStatus);
            Assert.Equal(expected, new Tessmoor().CheckEn());
            Wall.AssertTrace(Access.Read(Wall.AllCabinets, EnableStatus, enableStatus));
        }

        [Theory]
        [InlineData(true)]
        [InlineData(false)]
        public void ReadBinFileTakesTheFlagAndThePathAndReportsTheParse(bool isPixel25)
        {
            string image = Images.WriteExample(scratch.File("demo.bin"));
            var port = new Tessmoor();
            using (var path = new AnsiString(image))
            {
                Assert.True(port.ReadBinFile(isPixel25, path.Pointer));
            }
            using (var missing = new AnsiString(scratch.File("missing.bin")))
            {
                Assert.False(port.ReadBinFile(isPixel25, missing.Pointer));
            }
            Assert.True(port.PasingEEPROM());
        }

        [Theory]
        [InlineData(0, true, false, false)]
        [InlineData(1, false, true, false)]
        [InlineData(2, false, false, true)]
        [InlineData(3, false, false, false)]
        public void ModeQueriesTellWhichGammaTheModeSelects(int nMode, bool dgam0, bool dgam1, bool tgam1)
        {
            var port = LoadedPort(Images.WriteExample(scratch.File("gamma.bin"), extraWrites: GammaChoices));
            Assert.Equal(dgam0, port.IsUseDGAM0(nMode));
            Assert.Equal(dgam1, port.IsUseDGAM1(nMode));
            Assert.Equal(tgam1, port.IsUseTGAM1(nMode));
        }

        [Fact]
        public void TableUploadStreamsTheCallersTableAndRefusesAnUnknownType()
        {
            int[] table = Enumerable.Range(0, 4096).Select(i => i * 16).ToArray();
            int checksum = table.Aggregate(0, (sum, value) => sum ^ (value & 0xFFFF));
            var port = new Tessmoor();
            fixed (int* lut = table)
            {
                Assert.False(port.SendDgamLut(6, lut));
                Assert.False(port.SendTgamLut(-1, lut));
                Wall.AssertTrace();
                Assert.True(port.SendTgamLut(0, lut));
            }
            const int LutLoadSelect = 1, TargetGammaRed = 132, LutChecksum = 354, LutCount = 355, TargetRedMask = 1;
            Wall.AssertTrace(
                Access.Write(Wall.AllCabinets, LutLoadSelect, TargetRedMask), Access.Wait(100),
                Access.WriteBlock(Wall.AllCabinets, TargetGammaRed, table.AsSpan(0, 1024)),
                Access.WriteBlock(Wall.AllCabinets, TargetGammaRed, table.AsSpan(1024, 1024)),
                Access.WriteBlock(Wall.AllCabinets, TargetGammaRed, table.AsSpan(2048, 1024)),
                Access.WriteBlock(Wall.AllCabinets, TargetGammaRed, table.AsSpan(3072, 1024)),
                Access.Wait(100), Access.Write(Wall.AllCabinets, LutLoadSelect, 0), Access.Wait(100),
                Access.Read(Wall.AllCabinets, LutChecksum, checksum), Access.Read(Wall.AllCabinets, LutCount, 4096));
        }

        // A set upload leaves its select register at the set's low part.
        [Theory]
        [InlineData("OnDgamRGB0File", DeviceGammaSelect, 1)]
        [InlineData("OnDgamRGB1File", DeviceGammaSelect, 3)]
        [InlineData("OnTgamRGB1File", TargetGammaSelect, 3)]
        public void SetUploadsLoadTheirOwnSet(string upload, int selectRegister, int lowPart)
        {
            var port = LoadedPort(Images.WriteExample(scratch.File("demo.bin")));
            Func<bool> run = upload switch
            {
                "OnDgamRGB0File" => port.OnDgamRGB0File,
                "OnDgamRGB1File" => port.OnDgamRGB1File,
                _ => port.OnTgamRGB1File,
            };
            Assert.True(run());
            Assert.Equal(lowPart, Wall.Register(0, selectRegister));
            Assert.Equal(0, Wall.Register(0, selectRegister == DeviceGammaSelect ? TargetGammaSelect : DeviceGammaSelect));
        }

        [Fact]
        public void DemoModeReplaysTheModeFromTheBinFileOnVirtualTime()
        {
            string image = Images.WriteExample(scratch.File("demo.bin"), writesPerMode: 4);
            var port = new Tessmoor();
            using (var path = new AnsiString(image))
            {
                Assert.True(port.DemoMode(2, true, path.Pointer));
            }
            for (int i = 0; i < 4; ++i)
            {
                Assert.Equal(2 * 0x1000 + i, Wall.Register(Cabinets - 1, 0x100 + i));
            }
            Assert.Equal(0, Wall.Register(0, ModeSwitch));
            Assert.True(Wall.VirtualElapsed >= 110_000, "the screen settles for 110 s");
        }

        [Fact]
        public void DemoModeWithAMissingBinFileFailsWithoutWritingARegister()
        {
            using (var missing = new AnsiString(scratch.File("missing.bin")))
            {
                Assert.False(new Tessmoor().DemoMode(0, false, missing.Pointer));
            }
            Wall.AssertTrace(Access.Read(Wall.AllCabinets, EnableStatus, 1));
        }

        [Fact]
        public void EepromOperationsMoveTheImageBetweenObjectWallAndDump()
        {
            string image = Images.WriteExample(scratch.File("demo.bin"), version: "V1.0");
            byte[] bytes = File.ReadAllBytes(image);
            var writer = LoadedPort(image);
            var reader = new Tessmoor();
            Assert.False(reader.CheckVersion());
            Assert.False(reader.ReadEEPROM());

            Assert.True(writer.WriteEEPROM());
            Assert.Equal(bytes, Wall.ReadEeprom(0, EepromSize));
            Assert.True(reader.CheckVersion());
            Assert.True(reader.ReadEEPROM());
            Assert.True(reader.PasingEEPROM());

            // The dump only replaces an image file that is already there.
            Assert.False(reader.SaveEEPROMImage());
            File.WriteAllBytes(Path.Combine("EEPROM", "V1.0.bin"), new byte[0]);
            Assert.True(reader.SaveEEPROMImage());
            Assert.Equal(bytes, File.ReadAllBytes(Path.Combine("EEPROM", "V1.0.bin")));
        }

        [Fact]
        public void WriteBinFileSavesTheImageWhereTheDialogAnswers()
        {
            string image = Images.WriteExample(scratch.File("demo.bin"));
            var port = LoadedPort(image);
            Wall.AnswerSaveDialog(scratch.File("saved.bin"));
            port.WriteBinFile();
            Assert.Equal(File.ReadAllBytes(image), File.ReadAllBytes(scratch.File("saved.bin")));

            Wall.AnswerSaveDialog(null);
            port.WriteBinFile();
            Assert.Equal(new[] { "demo.bin", "saved.bin" }, Directory.GetFiles(scratch.Path).Select(Path.GetFileName).OrderBy(n => n));
        }

        // Mode 0 selects device gamma #0, mode 1 device gamma #1, mode 2 target
        // gamma #1 (register 151 to 0 or 1, register 130 to 1).
        private static readonly (int, int, int)[] GammaChoices = { (0, 151, 0), (1, 151, 1), (2, 130, 1) };

        private static Tessmoor LoadedPort(string image)
        {
            var port = new Tessmoor();
            using (var path = new AnsiString(image))
            {
                Assert.True(port.ReadBinFile(false, path.Pointer));
            }
            return port;
        }
    }
}
