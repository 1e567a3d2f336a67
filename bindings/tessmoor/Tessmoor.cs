using LedWallBindings;

namespace CabinetModeNamespace
{
    /// <summary>
    /// Drives the cabinet mode library Quillon. Each instance owns one native
    /// Quillon object, created by the constructor and never freed: it stays
    /// allocated for the rest of the process, also after the instance has been
    /// collected. Every method forwards to the Quillon operation of the same
    /// name and returns its result unchanged.
    /// </summary>
    public unsafe class Tessmoor
    {
        private readonly void* mQuillon;

        /// <summary>
        /// Creates the native Quillon object that this instance owns for the rest
        /// of the process (several hundred kilobytes: create one and keep it).
        /// Touches no hardware.
        /// </summary>
        /// <exception cref="System.DllNotFoundException">A native library is missing
        /// or cannot be loaded: TessmoorNative, Quillon, wallplatform or the bridge
        /// library Tavlink that Quillon imports. Nothing has reached the wall.</exception>
        /// <exception cref="System.EntryPointNotFoundException">TessmoorNative lacks
        /// one of the entries this assembly calls (a native library of another
        /// version). Nothing has reached the wall.</exception>
        public Tessmoor()
        {
            NativeBinding.BindAll(typeof(NativeMethods));
            mQuillon = NativeMethods.tessmoor_new();
        }

        /// <summary>
        /// Switches the wall to a demo mode stored in a bin image: checks that the
        /// screen answers, loads and parses the bin file, writes the mode's
        /// registers to all cabinets, uploads and verifies the gamma sets the mode
        /// needs, applies the changes and waits 110 s for the wall to settle.
        /// </summary>
        /// <param name="nMode">The mode's index in the image, 0 to 9.</param>
        /// <param name="isPixel25">Panel variant; passed on, has no effect.</param>
        /// <param name="str">Path of the bin file: a zero-terminated string in the ANSI code page.</param>
        /// <returns>True when the wall switched; false when the screen does not answer
        /// (nothing written), the file cannot be loaded or parsed (nothing written
        /// to the screen), or the mode does not exist.</returns>
        public bool DemoMode(int nMode, bool isPixel25, sbyte* str)
        {
            return NativeMethods.tessmoor_DemoMode(mQuillon, nMode, isPixel25, str);
        }

        /// <summary>
        /// (Re)opens the bridge: closes the device found last, searches for a
        /// bridge and opens the device found.
        /// </summary>
        /// <returns>True when a bridge was found and opened; false when there is none.</returns>
        public bool OpenCabinetConnection()
        {
            return NativeMethods.tessmoor_OpenCabinetConnection(mQuillon);
        }

        /// <summary>Reads the enable status (register 19) of the cabinets.</summary>
        /// <returns>True when the screen answers (the status is non-zero); a screen
        /// that does not answer reads as zero.</returns>
        public bool CheckEn()
        {
            return NativeMethods.tessmoor_CheckEn(mQuillon);
        }

        /// <summary>Tells from a parsed demo mode's register writes whether it needs target gamma #1.</summary>
        /// <param name="nMode">The mode's index, 0 to 9.</param>
        /// <returns>True when the mode asks for target gamma #1 and does not forbid it.</returns>
        public bool IsUseTGAM1(int nMode)
        {
            return NativeMethods.tessmoor_IsUseTGAM1(mQuillon, nMode);
        }

        /// <summary>Tells from a parsed demo mode's register writes whether it needs device gamma #0.</summary>
        /// <param name="nMode">The mode's index, 0 to 9.</param>
        /// <returns>True when the mode selects device gamma #0.</returns>
        public bool IsUseDGAM0(int nMode)
        {
            return NativeMethods.tessmoor_IsUseDGAM0(mQuillon, nMode);
        }

        /// <summary>Tells from a parsed demo mode's register writes whether it needs device gamma #1.</summary>
        /// <param name="nMode">The mode's index, 0 to 9.</param>
        /// <returns>True when the mode selects device gamma #1.</returns>
        public bool IsUseDGAM1(int nMode)
        {
            return NativeMethods.tessmoor_IsUseDGAM1(mQuillon, nMode);
        }

        /// <summary>Writes one 16-bit register of all cabinets (high byte first; bits above 15 are dropped).</summary>
        /// <param name="addr">The register number.</param>
        /// <param name="data">The value.</param>
        public void SendOneData(int addr, int data)
        {
            NativeMethods.tessmoor_SendOneData(mQuillon, addr, data);
        }

        /// <summary>Uploads device gamma #1 of the parsed image, red, green and blue, each verified by its read-back checksum.</summary>
        /// <returns>False as soon as one upload is refused; otherwise true.</returns>
        public bool OnDgamRGB1File()
        {
            return NativeMethods.tessmoor_OnDgamRGB1File(mQuillon);
        }

        /// <summary>Uploads target gamma #1 of the parsed image, red, green and blue, each verified by its read-back checksum.</summary>
        /// <returns>False as soon as one upload is refused; otherwise true.</returns>
        public bool OnTgamRGB1File()
        {
            return NativeMethods.tessmoor_OnTgamRGB1File(mQuillon);
        }

        /// <summary>Uploads device gamma #0 of the parsed image, red, green and blue, each verified by its read-back checksum.</summary>
        /// <returns>False as soon as one upload is refused; otherwise true.</returns>
        public bool OnDgamRGB0File()
        {
            return NativeMethods.tessmoor_OnDgamRGB0File(mQuillon);
        }

        /// <summary>
        /// Streams one table of 4096 values into the device gamma port of a colour,
        /// verifies the count and checksum the cabinets read back and retries up to
        /// three times.
        /// </summary>
        /// <param name="nColor">Table type: 0 to 2 or 3 to 5 for red, green, blue.</param>
        /// <param name="LUT">4096 values in memory that stays in place for the call.</param>
        /// <returns>False for a type outside 0 to 5 (nothing is written); otherwise true.</returns>
        public bool SendDgamLut(int nColor, int* LUT)
        {
            return NativeMethods.tessmoor_SendDgamLut(mQuillon, nColor, LUT);
        }

        /// <summary>
        /// Streams one table of 4096 values into the target gamma port of a colour,
        /// verifies the count and checksum the cabinets read back and retries up to
        /// three times.
        /// </summary>
        /// <param name="nColor">Table type: 0 to 2 or 3 to 5 for red, green, blue.</param>
        /// <param name="LUT">4096 values in memory that stays in place for the call.</param>
        /// <returns>False for a type outside 0 to 5 (nothing is written); otherwise true.</returns>
        public bool SendTgamLut(int nColor, int* LUT)
        {
            return NativeMethods.tessmoor_SendTgamLut(mQuillon, nColor, LUT);
        }

        /// <summary>Reads the version record from the controller's EEPROM.</summary>
        /// <returns>True when the record is well formed.</returns>
        public bool CheckVersion()
        {
            return NativeMethods.tessmoor_CheckVersion(mQuillon);
        }

        /// <summary>Reads bytes of the controller's EEPROM, one byte (0 to 255) per entry.</summary>
        /// <param name="addr">EEPROM byte address of the first byte.</param>
        /// <param name="data">Room for <paramref name="data_num"/> values, in place for the call.</param>
        /// <param name="data_num">Number of bytes to read.</param>
        public void ReadMultiData_EP(int addr, int* data, int data_num)
        {
            NativeMethods.tessmoor_ReadMultiData_EP(mQuillon, addr, data, data_num);
        }

        /// <summary>Writes values to one register of all cabinets in a single block transfer, 16 bits each, high byte first.</summary>
        /// <param name="addr">The register number.</param>
        /// <param name="data">The values, in memory that stays in place for the call.</param>
        /// <param name="start_index">Position in <paramref name="data"/> of the first value sent.</param>
        /// <param name="data_num">Number of values sent.</param>
        public void SendMultiData(int addr, int* data, int start_index, int data_num)
        {
            NativeMethods.tessmoor_SendMultiData(mQuillon, addr, data, start_index, data_num);
        }

        /// <summary>Loads a bin file (a raw EEPROM image) into the object and parses it.</summary>
        /// <param name="isPixel25">Panel variant; has no effect.</param>
        /// <param name="str">Path of the bin file: a zero-terminated string in the ANSI code page.</param>
        /// <returns>True when the image parsed; false when the file cannot be read
        /// (the object is unchanged) or does not hold a valid image.</returns>
        public bool ReadBinFile(bool isPixel25, sbyte* str)
        {
            return NativeMethods.tessmoor_ReadBinFile(mQuillon, isPixel25, str);
        }

        /// <summary>
        /// Shows a modal save-file dialog and writes the object's image to the file
        /// chosen; a cancelled dialog writes nothing. Blocks until the dialog closes.
        /// </summary>
        public void WriteBinFile()
        {
            NativeMethods.tessmoor_WriteBinFile(mQuillon);
        }

        /// <summary>Reads the whole EEPROM into the object, parses it and, when it parses, dumps it to <c>.\EEPROM\&lt;version&gt;.bin</c>.</summary>
        /// <returns>True when the image read parsed.</returns>
        public bool ReadEEPROM()
        {
            return NativeMethods.tessmoor_ReadEEPROM(mQuillon);
        }

        /// <summary>Writes the object's image into the EEPROM and verifies it block by block.</summary>
        /// <returns>True when every block read back equal.</returns>
        public bool WriteEEPROM()
        {
            return NativeMethods.tessmoor_WriteEEPROM(mQuillon);
        }

        /// <summary>Writes the object's image to <c>.\EEPROM\&lt;version&gt;.bin</c>, named after its parsed version text, and records that name in <c>EEPROM.ini</c>.</summary>
        /// <returns>True when the dump was written.</returns>
        public bool SaveEEPROMImage()
        {
            return NativeMethods.tessmoor_SaveEEPROMImage(mQuillon);
        }

        /// <summary>Verifies the object's image and unpacks its header, version text, gamma tables and demo modes.</summary>
        /// <returns>True when the image is valid.</returns>
        public bool PasingEEPROM()
        {
            return NativeMethods.tessmoor_PasingEEPROM(mQuillon);
        }
    }
}
