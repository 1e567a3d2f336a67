using LedWallBindings;

namespace EdgeCorrectionNamespace
{
    /// <summary>
    /// Drives the edge-correction engine of Ferrox. Each instance owns one
    /// native EdgeCorrectionPort, default-constructed by the constructor (which
    /// makes no engine call) and never freed: it stays allocated for the rest of
    /// the process, also after the instance has been collected. Every method
    /// forwards to the engine operation of the same name and returns its result
    /// unchanged.
    /// </summary>
    public unsafe class Rimshade
    {
        private readonly void* mEdgeCorrectionPort;

        /// <summary>
        /// Creates the native engine object that this instance owns for the rest of
        /// the process. Makes no engine call: call <see cref="Init"/> first.
        /// </summary>
        /// <exception cref="System.DllNotFoundException">A native library is missing
        /// or cannot be loaded: RimshadeNative, Ferrox or the bridge library Tavlink
        /// that Ferrox imports. Nothing has reached the wall.</exception>
        /// <exception cref="System.EntryPointNotFoundException">RimshadeNative lacks
        /// one of the entries this assembly calls (a native library of another
        /// version). Nothing has reached the wall.</exception>
        public Rimshade()
        {
            NativeBinding.BindAll(typeof(NativeMethods));
            mEdgeCorrectionPort = NativeMethods.rimshade_new();
        }

        /// <summary>Prepares the engine: every cabinet and module edge neutral (100), on-the-fly editing off. Every other operation is refused before it.</summary>
        public void Init()
        {
            NativeMethods.rimshade_Init(mEdgeCorrectionPort);
        }

        /// <summary>(Re)opens the bridge; reports nothing (see <see cref="OpenCabinetConnection"/>).</summary>
        public void ConnectUSB()
        {
            NativeMethods.rimshade_ConnectUSB(mEdgeCorrectionPort);
        }

        /// <summary>(Re)opens the bridge.</summary>
        /// <returns>True when a bridge was found and opened; false when there is none or before Init.</returns>
        public bool OpenCabinetConnection()
        {
            return NativeMethods.rimshade_OpenCabinetConnection(mEdgeCorrectionPort);
        }

        /// <summary>Sets the picked sides of one module's edges back to neutral (100).</summary>
        /// <param name="cabinet">Cabinet ID.</param>
        /// <param name="module">Module within the cabinet, 0 to 23.</param>
        /// <param name="edgeTop">Non-zero: reset the top edge.</param>
        /// <param name="edgeBottom">Non-zero: reset the bottom edge.</param>
        /// <param name="edgeLeft">Non-zero: reset the left edge.</param>
        /// <param name="edgeRight">Non-zero: reset the right edge.</param>
        public void ResetModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_ResetModuleCorrection(mEdgeCorrectionPort, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        /// <summary>Takes one module's four edge values from an import; refused silently for an ID or a value out of range (0 to 200).</summary>
        /// <param name="cabinet">Cabinet ID.</param>
        /// <param name="module">Module within the cabinet, 0 to 23.</param>
        /// <param name="edgeTop">Top edge value.</param>
        /// <param name="edgeBottom">Bottom edge value.</param>
        /// <param name="edgeLeft">Left edge value.</param>
        /// <param name="edgeRight">Right edge value.</param>
        public void ImportWriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_ImportWriteModuleCorrection(mEdgeCorrectionPort, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        /// <summary>Sets one module's four edge values; refused silently for an ID or a value out of range (0 to 200).</summary>
        /// <param name="cabinet">Cabinet ID.</param>
        /// <param name="module">Module within the cabinet, 0 to 23.</param>
        /// <param name="edgeTop">Top edge value.</param>
        /// <param name="edgeBottom">Bottom edge value.</param>
        /// <param name="edgeLeft">Left edge value.</param>
        /// <param name="edgeRight">Right edge value.</param>
        public void WriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_WriteModuleCorrection(mEdgeCorrectionPort, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        /// <summary>Sets one cabinet's four edge values; refused silently for an ID or a value out of range (0 to 200).</summary>
        /// <param name="cabinetId">Cabinet ID.</param>
        /// <param name="edgeTop">Top edge value.</param>
        /// <param name="edgeBottom">Bottom edge value.</param>
        /// <param name="edgeLeft">Left edge value.</param>
        /// <param name="edgeRight">Right edge value.</param>
        public void WriteLumitrim(int cabinetId, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_WriteLumitrim(mEdgeCorrectionPort, cabinetId, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        /// <summary>Reads one edge value of a cabinet.</summary>
        /// <param name="cabinetId">Cabinet ID.</param>
        /// <param name="cabinetEdge">Side: 0 top, 1 bottom, 2 left, 3 right.</param>
        /// <returns>The edge value, 0 to 200; -1 when refused (before Init, or an ID or side out of range).</returns>
        public int ReadCabinetEdge(int cabinetId, int cabinetEdge)
        {
            return NativeMethods.rimshade_ReadCabinetEdge(mEdgeCorrectionPort, cabinetId, cabinetEdge);
        }

        /// <summary>Reads one edge value of a module.</summary>
        /// <param name="cabinetID">Cabinet ID.</param>
        /// <param name="moduleID">Module within the cabinet, 0 to 23.</param>
        /// <param name="sideTBLR">Side: 0 top, 1 bottom, 2 left, 3 right.</param>
        /// <returns>The edge value, 0 to 200; -1 when refused (before Init, or an ID or side out of range).</returns>
        public int ReadModuleEdge(int cabinetID, int moduleID, int sideTBLR)
        {
            return NativeMethods.rimshade_ReadModuleEdge(mEdgeCorrectionPort, cabinetID, moduleID, sideTBLR);
        }

        /// <summary>Switches the display of edge corrections on or off, for cabinets or for modules.</summary>
        /// <param name="isEnabled">True to show the corrections.</param>
        /// <param name="isCabinetMode">True for cabinet edges, false for module edges.</param>
        public void ShowEdgeCorrection(bool isEnabled, bool isCabinetMode)
        {
            NativeMethods.rimshade_ShowEdgeCorrection(mEdgeCorrectionPort, isEnabled, isCabinetMode);
        }

        /// <summary>Shows a full-screen white test pattern at a level in percent.</summary>
        /// <param name="percent">Level, 0 to 100 (mapped onto the generator's 0 to 1023).</param>
        /// <returns>The generator level shown; -1 when refused (before Init, or a level outside 0 to 100 or NaN).</returns>
        public int OnBPatternWhiteAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternWhiteAny(mEdgeCorrectionPort, percent);
        }

        /// <summary>Shows a full-screen red test pattern at a level in percent.</summary>
        /// <param name="percent">Level, 0 to 100 (mapped onto the generator's 0 to 1023).</param>
        /// <returns>The generator level shown; -1 when refused (before Init, or a level outside 0 to 100 or NaN).</returns>
        public int OnBPatternRedAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternRedAny(mEdgeCorrectionPort, percent);
        }

        /// <summary>Shows a full-screen green test pattern at a level in percent.</summary>
        /// <param name="percent">Level, 0 to 100 (mapped onto the generator's 0 to 1023).</param>
        /// <returns>The generator level shown; -1 when refused (before Init, or a level outside 0 to 100 or NaN).</returns>
        public int OnBPatternGreenAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternGreenAny(mEdgeCorrectionPort, percent);
        }

        /// <summary>Shows a full-screen blue test pattern at a level in percent.</summary>
        /// <param name="percent">Level, 0 to 100 (mapped onto the generator's 0 to 1023).</param>
        /// <returns>The generator level shown; -1 when refused (before Init, or a level outside 0 to 100 or NaN).</returns>
        public int OnBPatternBlueAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternBlueAny(mEdgeCorrectionPort, percent);
        }

        /// <summary>Shows a full-screen yellow test pattern at a level in percent.</summary>
        /// <param name="percent">Level, 0 to 100 (mapped onto the generator's 0 to 1023).</param>
        /// <returns>The generator level shown; -1 when refused (before Init, or a level outside 0 to 100 or NaN).</returns>
        public int OnBPatternYellowAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternYellowAny(mEdgeCorrectionPort, percent);
        }

        /// <summary>Shows a full-screen magenta test pattern at a level in percent.</summary>
        /// <param name="percent">Level, 0 to 100 (mapped onto the generator's 0 to 1023).</param>
        /// <returns>The generator level shown; -1 when refused (before Init, or a level outside 0 to 100 or NaN).</returns>
        public int OnBPatternMagentaAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternMagentaAny(mEdgeCorrectionPort, percent);
        }

        /// <summary>Shows a full-screen cyan test pattern at a level in percent.</summary>
        /// <param name="percent">Level, 0 to 100 (mapped onto the generator's 0 to 1023).</param>
        /// <returns>The generator level shown; -1 when refused (before Init, or a level outside 0 to 100 or NaN).</returns>
        public int OnBPatternCyanAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternCyanAny(mEdgeCorrectionPort, percent);
        }

        /// <summary>Shows a test pattern of the given colour in a window of half the screen's width and height, centred.</summary>
        /// <param name="red">Red level, 0 to 1023.</param>
        /// <param name="green">Green level, 0 to 1023.</param>
        /// <param name="blue">Blue level, 0 to 1023.</param>
        /// <returns>1 when shown; -1 when refused (before Init, or a level out of range).</returns>
        public int OnBPatternAny50(int red, int green, int blue)
        {
            return NativeMethods.rimshade_OnBPatternAny50(mEdgeCorrectionPort, red, green, blue);
        }

        /// <summary>Turns the test pattern off: the wall shows its picture again.</summary>
        public void OnBPatternBypass()
        {
            NativeMethods.rimshade_OnBPatternBypass(mEdgeCorrectionPort);
        }

        /// <summary>
        /// Previews the top edge value of a cabinet or a module on the side's
        /// slider; with on-the-fly editing on (<see cref="OnTheFly"/>) the value is
        /// also taken. Refused silently before Init or for a value or ID out of range.
        /// </summary>
        /// <param name="isCabinetMode">True for the cabinet's edge, false for a module's.</param>
        /// <param name="value">Edge value, 0 to 200.</param>
        /// <param name="cabinetID">Cabinet ID.</param>
        /// <param name="moduleID">Module within the cabinet, 0 to 23 (module mode only).</param>
        public void PreviewTop(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewTop(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        /// <summary>
        /// Previews the bottom edge value of a cabinet or a module on the side's
        /// slider; with on-the-fly editing on (<see cref="OnTheFly"/>) the value is
        /// also taken. Refused silently before Init or for a value or ID out of range.
        /// </summary>
        /// <param name="isCabinetMode">True for the cabinet's edge, false for a module's.</param>
        /// <param name="value">Edge value, 0 to 200.</param>
        /// <param name="cabinetID">Cabinet ID.</param>
        /// <param name="moduleID">Module within the cabinet, 0 to 23 (module mode only).</param>
        public void PreviewBottom(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewBottom(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        /// <summary>
        /// Previews the left edge value of a cabinet or a module on the side's
        /// slider; with on-the-fly editing on (<see cref="OnTheFly"/>) the value is
        /// also taken. Refused silently before Init or for a value or ID out of range.
        /// </summary>
        /// <param name="isCabinetMode">True for the cabinet's edge, false for a module's.</param>
        /// <param name="value">Edge value, 0 to 200.</param>
        /// <param name="cabinetID">Cabinet ID.</param>
        /// <param name="moduleID">Module within the cabinet, 0 to 23 (module mode only).</param>
        public void PreviewLeft(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewLeft(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        /// <summary>
        /// Previews the right edge value of a cabinet or a module on the side's
        /// slider; with on-the-fly editing on (<see cref="OnTheFly"/>) the value is
        /// also taken. Refused silently before Init or for a value or ID out of range.
        /// </summary>
        /// <param name="isCabinetMode">True for the cabinet's edge, false for a module's.</param>
        /// <param name="value">Edge value, 0 to 200.</param>
        /// <param name="cabinetID">Cabinet ID.</param>
        /// <param name="moduleID">Module within the cabinet, 0 to 23 (module mode only).</param>
        public void PreviewRight(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewRight(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        /// <summary>Sets the edges of every module of every cabinet back to neutral (100).</summary>
        /// <returns>True when done; false before Init.</returns>
        public bool ResetModule()
        {
            return NativeMethods.rimshade_ResetModule(mEdgeCorrectionPort);
        }

        /// <summary>Sets cabinet edges back to neutral (100), with the edges of their modules too when all edges are asked for.</summary>
        /// <param name="AllEdges1_OuterEdges2">1: all edges (cabinets and their modules); 2: the cabinets' outer edges only.</param>
        /// <param name="PixelPitch33_4K">Pitch variant; both variants keep the same tables.</param>
        /// <param name="allCabinets">True for every cabinet, false for <paramref name="singleCabinetID"/> only.</param>
        /// <param name="singleCabinetID">The cabinet ID when <paramref name="allCabinets"/> is false.</param>
        /// <returns>True when done; false before Init, for another edge choice or an unknown cabinet.</returns>
        public bool ResetCabinet(int AllEdges1_OuterEdges2, bool PixelPitch33_4K, bool allCabinets, int singleCabinetID)
        {
            return NativeMethods.rimshade_ResetCabinet(mEdgeCorrectionPort, AllEdges1_OuterEdges2, PixelPitch33_4K, allCabinets, singleCabinetID);
        }

        /// <summary>Reads the enable status (register 19) of the cabinets.</summary>
        /// <returns>True when the screen answers; false when it does not or before Init.</returns>
        public bool CheckConnection()
        {
            return NativeMethods.rimshade_CheckConnection(mEdgeCorrectionPort);
        }

        /// <summary>Toggles on-the-fly editing: while on, the Preview methods also take the value they show.</summary>
        public void OnTheFly()
        {
            NativeMethods.rimshade_OnTheFly(mEdgeCorrectionPort);
        }
    }
}
