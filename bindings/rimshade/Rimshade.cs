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

        public Rimshade()
        {
            mEdgeCorrectionPort = NativeMethods.rimshade_new();
        }

        public void Init()
        {
            NativeMethods.rimshade_Init(mEdgeCorrectionPort);
        }

        public void ConnectUSB()
        {
            NativeMethods.rimshade_ConnectUSB(mEdgeCorrectionPort);
        }

        public bool OpenCabinetConnection()
        {
            return NativeMethods.rimshade_OpenCabinetConnection(mEdgeCorrectionPort);
        }

        public void ResetModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_ResetModuleCorrection(mEdgeCorrectionPort, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        public void ImportWriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_ImportWriteModuleCorrection(mEdgeCorrectionPort, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        public void WriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_WriteModuleCorrection(mEdgeCorrectionPort, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        public void WriteLumitrim(int cabinetId, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight)
        {
            NativeMethods.rimshade_WriteLumitrim(mEdgeCorrectionPort, cabinetId, edgeTop, edgeBottom, edgeLeft, edgeRight);
        }

        public int ReadCabinetEdge(int cabinetId, int cabinetEdge)
        {
            return NativeMethods.rimshade_ReadCabinetEdge(mEdgeCorrectionPort, cabinetId, cabinetEdge);
        }

        public int ReadModuleEdge(int cabinetID, int moduleID, int sideTBLR)
        {
            return NativeMethods.rimshade_ReadModuleEdge(mEdgeCorrectionPort, cabinetID, moduleID, sideTBLR);
        }

        public void ShowEdgeCorrection(bool isEnabled, bool isCabinetMode)
        {
            NativeMethods.rimshade_ShowEdgeCorrection(mEdgeCorrectionPort, isEnabled, isCabinetMode);
        }

        public int OnBPatternWhiteAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternWhiteAny(mEdgeCorrectionPort, percent);
        }

        public int OnBPatternRedAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternRedAny(mEdgeCorrectionPort, percent);
        }

        public int OnBPatternGreenAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternGreenAny(mEdgeCorrectionPort, percent);
        }

        public int OnBPatternBlueAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternBlueAny(mEdgeCorrectionPort, percent);
        }

        public int OnBPatternYellowAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternYellowAny(mEdgeCorrectionPort, percent);
        }

        public int OnBPatternMagentaAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternMagentaAny(mEdgeCorrectionPort, percent);
        }

        public int OnBPatternCyanAny(double percent)
        {
            return NativeMethods.rimshade_OnBPatternCyanAny(mEdgeCorrectionPort, percent);
        }

        public int OnBPatternAny50(int red, int green, int blue)
        {
            return NativeMethods.rimshade_OnBPatternAny50(mEdgeCorrectionPort, red, green, blue);
        }

        public void OnBPatternBypass()
        {
            NativeMethods.rimshade_OnBPatternBypass(mEdgeCorrectionPort);
        }

        public void PreviewTop(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewTop(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        public void PreviewBottom(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewBottom(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        public void PreviewLeft(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewLeft(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        public void PreviewRight(bool isCabinetMode, int value, int cabinetID, int moduleID)
        {
            NativeMethods.rimshade_PreviewRight(mEdgeCorrectionPort, isCabinetMode, value, cabinetID, moduleID);
        }

        public bool ResetModule()
        {
            return NativeMethods.rimshade_ResetModule(mEdgeCorrectionPort);
        }

        public bool ResetCabinet(int AllEdges1_OuterEdges2, bool PixelPitch33_4K, bool allCabinets, int singleCabinetID)
        {
            return NativeMethods.rimshade_ResetCabinet(mEdgeCorrectionPort, AllEdges1_OuterEdges2, PixelPitch33_4K, allCabinets, singleCabinetID);
        }

        public bool CheckConnection()
        {
            return NativeMethods.rimshade_CheckConnection(mEdgeCorrectionPort);
        }

        public void OnTheFly()
        {
            NativeMethods.rimshade_OnTheFly(mEdgeCorrectionPort);
        }
    }
}
