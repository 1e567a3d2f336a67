using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.IO;
using LedWallBindings;

namespace LedWall.Calibration
{
    /// <summary>One gain page to write: the gains of modules Page and Page + 1 of a cabinet.</summary>
    public sealed class GainPage
    {
        internal GainPage(NativeMethods.Page page)
        {
            Native = page;
        }

        /// <summary>The cabinet.</summary>
        public int Cabinet
        {
            get { return Native.Cabinet; }
        }

        /// <summary>The page: 2k holds modules 2k and 2k + 1.</summary>
        public int Page
        {
            get { return Native.PageNumber; }
        }

        /// <summary>The red word: the even module's gain in bits 13..7, the odd one's in bits 6..0.</summary>
        public int RedWord
        {
            get { return Native.Red; }
        }

        /// <summary>The green word, packed as <see cref="RedWord"/>.</summary>
        public int GreenWord
        {
            get { return Native.Green; }
        }

        /// <summary>The blue word, packed as <see cref="RedWord"/>.</summary>
        public int BlueWord
        {
            get { return Native.Blue; }
        }

        internal NativeMethods.Page Native { get; }
    }

    /// <summary>How the cabinets of a plan share the bus.</summary>
    public enum WriteOrder
    {
        /// <summary>While one cabinet's flash stores a page or it takes up ApplyChanges, the bus serves the others; each cabinet gets its own transfers in order with at least their waits.</summary>
        SideBySide,

        /// <summary>One cabinet after another, for hardware that proves to want it (wallctl's <c>--one-at-a-time</c>).</summary>
        OneAtATime,
    }

    /// <summary>The gain pages whose words differ from the wall's, and what writing them takes on hardware.</summary>
    public sealed class GainPlan
    {
        private readonly NativeMethods.Page[] mPages;

        internal GainPlan(NativeMethods.Page[] pages, WriteOrder order)
        {
            mPages = pages;
            Order = order;
            var list = new GainPage[pages.Length];
            var cabinets = new List<int>();
            for (int i = 0; i < pages.Length; ++i)
            {
                list[i] = new GainPage(pages[i]);
                if (cabinets.Count == 0 || cabinets[cabinets.Count - 1] != pages[i].Cabinet)
                {
                    cabinets.Add(pages[i].Cabinet);
                }
            }
            Pages = new ReadOnlyCollection<GainPage>(list);
            Cabinets = new ReadOnlyCollection<int>(cabinets);
            NativeMethods.calibration_plan_schedule(pages, pages.Length, OneAtATime(order), out NativeMethods.Schedule schedule);
            HardwareMs = schedule.LengthMs;
            BusMs = schedule.BusMs;
            WaitsMs = schedule.WaitsMs;
        }

        /// <summary>The pages, a cabinet's together, cabinets ascending.</summary>
        public ReadOnlyCollection<GainPage> Pages { get; }

        /// <summary>The cabinets the plan writes, ascending.</summary>
        public ReadOnlyCollection<int> Cabinets { get; }

        /// <summary>The order <see cref="WallGains.Write"/> writes the cabinets in.</summary>
        public WriteOrder Order { get; }

        /// <summary>The write's length on a hardware bridge in its order, in ms: from its first transfer to its last wait's end.</summary>
        public long HardwareMs { get; }

        /// <summary>The bus's own time for the write's register writes, in ms.</summary>
        public long BusMs { get; }

        /// <summary>The fixed waits the write makes (flash stores, ApplyChanges), in ms.</summary>
        public long WaitsMs { get; }

        internal NativeMethods.Page[] Native
        {
            get { return mPages; }
        }

        internal static byte OneAtATime(WriteOrder order)
        {
            return order == WriteOrder.OneAtATime ? (byte)1 : (byte)0;
        }
    }

    /// <summary>A cabinet that a stopped write left with some of its pages stored, not yet shown.</summary>
    public sealed class CabinetInPart
    {
        internal CabinetInPart(int cabinet, int[] pagesStored)
        {
            Cabinet = cabinet;
            PagesStored = new ReadOnlyCollection<int>(pagesStored);
        }

        /// <summary>The cabinet.</summary>
        public int Cabinet { get; }

        /// <summary>Its pages stored, in the plan's order.</summary>
        public ReadOnlyCollection<int> PagesStored { get; }
    }

    /// <summary>What a write of a plan did, cabinet by cabinet.</summary>
    public sealed class WriteResult
    {
        internal WriteResult(NativeMethods.CabinetWritten[] cabinets, int count, bool stopped, int pagesNotVerified)
        {
            var written = new List<int>();
            var inPart = new List<CabinetInPart>();
            var notReached = new List<int>();
            for (int i = 0; i < count; ++i)
            {
                NativeMethods.CabinetWritten c = cabinets[i];
                PagesWritten += c.PagesStoredCount;
                if (c.Applied != 0)
                {
                    written.Add(c.Cabinet);
                }
                else if (c.PagesStoredCount == 0)
                {
                    notReached.Add(c.Cabinet);
                }
                else
                {
                    inPart.Add(new CabinetInPart(c.Cabinet, StoredPages(c)));
                }
            }
            Written = new ReadOnlyCollection<int>(written);
            InPart = new ReadOnlyCollection<CabinetInPart>(inPart);
            NotReached = new ReadOnlyCollection<int>(notReached);
            Stopped = stopped;
            PagesNotVerified = pagesNotVerified;
        }

        /// <summary>Stopped on the host's request: each cabinet in flight finished the page it was storing; nothing was read back.</summary>
        public bool Stopped { get; }

        /// <summary>Written pages that read back otherwise (0 when stopped).</summary>
        public int PagesNotVerified { get; }

        /// <summary>Every page written, applied and read back as written.</summary>
        public bool Completed
        {
            get { return !Stopped && PagesNotVerified == 0; }
        }

        /// <summary>The pages stored in all.</summary>
        public int PagesWritten { get; }

        /// <summary>The cabinets whose every page is stored and shown (ApplyChanges pulsed).</summary>
        public ReadOnlyCollection<int> Written { get; }

        /// <summary>The cabinets with some pages stored, not shown: a second write of a new plan finishes them.</summary>
        public ReadOnlyCollection<CabinetInPart> InPart { get; }

        /// <summary>The cabinets of the plan not reached.</summary>
        public ReadOnlyCollection<int> NotReached { get; }

        private static unsafe int[] StoredPages(NativeMethods.CabinetWritten c)
        {
            var pages = new int[c.PagesStoredCount];
            for (int i = 0; i < pages.Length; ++i)
            {
                pages[i] = c.PagesStored[i];
            }
            return pages;
        }
    }

    /// <summary>
    /// The wall's module gains over the bridge library, page by page, as
    /// <c>wallctl calibrate</c> and <c>restore</c> write them: read every cabinet's
    /// gain pages (no waits), plan the pages whose words differ, write them side by
    /// side (while one cabinet's flash stores a page the bus serves the others) or
    /// one cabinet after another,
    /// pulse each written cabinet's ApplyChanges and read every written page back.
    /// Keep a backup (<see cref="SaveBackup"/>) before writing: a page write
    /// rewrites the flash of its two modules.
    /// </summary>
    public sealed class WallGains : IDisposable
    {
        private IntPtr mWall;

        /// <summary>
        /// Opens the bridge and finds the wall: cabinets 0 to N - 1, N the highest
        /// answering cabinet ID (0 to 95) plus one. Writes nothing.
        /// </summary>
        /// <exception cref="System.IO.IOException">No bridge is attached, or no cabinet answers.</exception>
        /// <exception cref="System.DllNotFoundException">A native library is missing or cannot be
        /// loaded: CalibrationNative, Lumitrim, wallplatform or the bridge library Tavlink that
        /// Lumitrim imports. Nothing has reached the wall.</exception>
        /// <exception cref="System.EntryPointNotFoundException">CalibrationNative lacks an entry
        /// this assembly calls (a native library of another version). Nothing has reached the wall.</exception>
        public WallGains()
        {
            NativeBinding.BindAll(typeof(NativeMethods));
            Failures.Check(NativeMethods.calibration_wall_open(out mWall));
            CabinetCount = NativeMethods.calibration_wall_cabinets(mWall);
        }

        /// <summary>The wall's cabinets: 0 to CabinetCount - 1.</summary>
        public int CabinetCount { get; }

        /// <summary>Every module's gains as the cabinets' pages hold them; a cabinet that does not answer reads as 0.</summary>
        /// <returns>The wall's gains.</returns>
        public WallGainSet Read()
        {
            var gains = new NativeMethods.Gains[CabinetCount * NativeMethods.ModulesPerCabinet];
            Failures.Check(NativeMethods.calibration_wall_read(Wall(), gains));
            return new WallGainSet(gains);
        }

        /// <summary>The pages whose words differ between the wall's gains now and the solution's.</summary>
        /// <param name="solution">Gains of modules of this wall.</param>
        /// <param name="order">How the write shares the bus between the cabinets.</param>
        /// <returns>The plan; empty when the wall holds the solution already.</returns>
        /// <exception cref="System.ArgumentException">A module of the solution lies beyond the wall.</exception>
        /// <exception cref="System.InvalidOperationException">The solution refused modules
        /// (<see cref="Solution.Refused"/>): measure them again, or exclude them.</exception>
        public GainPlan Plan(Solution solution, WriteOrder order = WriteOrder.SideBySide)
        {
            if (solution == null)
            {
                throw new ArgumentNullException(nameof(solution));
            }
            if (solution.Refused.Count > 0)
            {
                Refusal first = solution.Refused[0];
                throw new InvalidOperationException("refused: " + solution.Refused.Count + " modules have readings no real module gives, the first " + first.Module + ": " + first.Reason + "; measure them again or exclude them");
            }
            WallGainSet now = Read();
            WallGainSet wanted = now.Copy();
            foreach (ModuleSolution m in solution.Modules)
            {
                if (m.Cabinet >= CabinetCount)
                {
                    throw new ArgumentException("module " + new ModuleId(m.Cabinet, m.Module) + " lies beyond the wall's " + CabinetCount + " cabinets", nameof(solution));
                }
                wanted[m.Cabinet, m.Module] = m.Gains;
            }
            return PlanOf(now, wanted, order);
        }

        /// <summary>
        /// The pages whose words differ between the wall's gains now and a backup
        /// file's (as <see cref="SaveBackup"/> and <c>wallctl</c> write them), for
        /// the wall's cabinets: written by <see cref="Write"/>, the backup is restored.
        /// </summary>
        /// <param name="path">The backup file.</param>
        /// <param name="includeZeroBlocks">Also restore cabinets whose block holds only zero gains
        /// (a cabinet that did not answer when the backup was taken), which turns them dark.</param>
        /// <param name="order">How the write shares the bus between the cabinets.</param>
        /// <returns>The plan.</returns>
        /// <exception cref="System.FormatException">The file is not a whole backup; the message is <c>FILE:LINE: reason</c>.</exception>
        /// <exception cref="System.InvalidOperationException">The plan would write a cabinet whose block holds only zero gains, and <paramref name="includeZeroBlocks"/> is false.</exception>
        /// <exception cref="System.IO.IOException">The backup holds gains for cabinets beyond the wall's, which do not answer.</exception>
        public GainPlan PlanRestore(string path, bool includeZeroBlocks = false, WriteOrder order = WriteOrder.SideBySide)
        {
            if (path == null)
            {
                throw new ArgumentNullException(nameof(path));
            }
            var all = new NativeMethods.Gains[NativeMethods.BackupCabinets * NativeMethods.ModulesPerCabinet];
            Failures.Check(NativeMethods.calibration_backup_read(path, all));
            var silent = new List<int>();
            for (int cabinet = CabinetCount; cabinet < NativeMethods.BackupCabinets; ++cabinet)
            {
                if (!IsZeroBlock(all, cabinet))
                {
                    silent.Add(cabinet);
                }
            }
            if (silent.Count > 0)
            {
                throw new IOException("cabinets " + Listed(silent) + " do not answer, and the backup " + path + " holds their gains; nothing was written");
            }
            var wanted = new NativeMethods.Gains[CabinetCount * NativeMethods.ModulesPerCabinet];
            Array.Copy(all, wanted, wanted.Length);
            GainPlan plan = PlanOf(Read(), new WallGainSet(wanted), order);
            var dark = new List<int>();
            foreach (int cabinet in plan.Cabinets)
            {
                if (IsZeroBlock(wanted, cabinet))
                {
                    dark.Add(cabinet);
                }
            }
            if (dark.Count > 0 && !includeZeroBlocks)
            {
                throw new InvalidOperationException("refused: the backup " + path + " holds only zero gains for cabinets " + Listed(dark) + " (they did not answer when it was taken); restoring them would turn them dark");
            }
            return plan;
        }

        /// <summary>
        /// Writes the plan in its order, pulses each written cabinet's ApplyChanges
        /// and reads every written page back. Before the first write it checks that
        /// every cabinet of the plan answers. Asked to stop, every cabinet in flight
        /// finishes the page it is storing and nothing else is sent.
        /// </summary>
        /// <param name="plan">A plan of this wall, from <see cref="Plan"/> or <see cref="PlanRestore"/>.</param>
        /// <param name="progress">Called before each page starts with the pages started and the plan's pages; may be null.</param>
        /// <param name="stopRequested">Asked before each page starts; true stops the write there. May be null.</param>
        /// <returns>What was written, in part, not reached, and whether every page read back as written.</returns>
        /// <exception cref="System.IO.IOException">A cabinet of the plan does not answer; nothing was written.</exception>
        /// <exception cref="System.InvalidOperationException">A callback threw (the inner exception): the
        /// write stopped as on a stop request; plan again to see what remains.</exception>
        public WriteResult Write(GainPlan plan, Action<int, int> progress, Func<bool> stopRequested)
        {
            if (plan == null)
            {
                throw new ArgumentNullException(nameof(plan));
            }
            // An exception must not unwind through the native write: it stops the
            // write as a stop request does, and is thrown once the write has ended.
            Exception thrown = null;
            NativeMethods.PageStarting starting = (started, count) =>
            {
                try
                {
                    if (stopRequested != null && stopRequested())
                    {
                        return 1;
                    }
                    progress?.Invoke(started, count);
                    return 0;
                }
                catch (Exception e)
                {
                    thrown = e;
                    return 1;
                }
            };
            NativeMethods.Page[] pages = plan.Native;
            var cabinets = new NativeMethods.CabinetWritten[Math.Max(plan.Cabinets.Count, 1)];
            int result = NativeMethods.calibration_wall_write(Wall(), pages, pages.Length, GainPlan.OneAtATime(plan.Order), starting, cabinets, out int cabinetCount, out int mismatches);
            GC.KeepAlive(starting);
            if (thrown != null)
            {
                throw new InvalidOperationException("the write stopped after the page each cabinet in flight was storing: the progress or stop callback threw", thrown);
            }
            if (result != NativeMethods.Stopped && result != NativeMethods.NotVerified)
            {
                Failures.Check(result);
            }
            progress?.Invoke(pages.Length, pages.Length);
            return new WriteResult(cabinets, cabinetCount, result == NativeMethods.Stopped, mismatches);
        }

        /// <summary>
        /// Keeps the gains of cabinets 0 to 95 in a backup file (the flash backup's
        /// format, which <c>wallctl restore --from</c> and <see cref="PlanRestore"/>
        /// read); an earlier file at the path stays whole unless the new one is
        /// written completely.
        /// </summary>
        /// <param name="path">The backup file.</param>
        /// <exception cref="System.IO.IOException">The file cannot be written.</exception>
        public void SaveBackup(string path)
        {
            if (path == null)
            {
                throw new ArgumentNullException(nameof(path));
            }
            Failures.Check(NativeMethods.calibration_wall_save_backup(Wall(), path));
        }

        /// <summary>Lets go of the native side; the bridge stays open for the process.</summary>
        public void Dispose()
        {
            NativeMethods.calibration_wall_close(mWall);
            mWall = IntPtr.Zero;
        }

        private IntPtr Wall()
        {
            if (mWall == IntPtr.Zero)
            {
                throw new ObjectDisposedException(nameof(WallGains));
            }
            return mWall;
        }

        private GainPlan PlanOf(WallGainSet now, WallGainSet wanted, WriteOrder order)
        {
            var pages = new NativeMethods.Page[CabinetCount * NativeMethods.PagesPerCabinet];
            Failures.Check(NativeMethods.calibration_plan(now.Native, wanted.Native, CabinetCount, pages, out int count));
            Array.Resize(ref pages, count);
            return new GainPlan(pages, order);
        }

        private static string Listed(List<int> cabinets)
        {
            return string.Join(", ", cabinets.ConvertAll(c => c.ToString()).ToArray());
        }

        private static bool IsZeroBlock(NativeMethods.Gains[] gains, int cabinet)
        {
            for (int m = 0; m < NativeMethods.ModulesPerCabinet; ++m)
            {
                NativeMethods.Gains g = gains[cabinet * NativeMethods.ModulesPerCabinet + m];
                if (g.Red != 0 || g.Green != 0 || g.Blue != 0)
                {
                    return false;
                }
            }
            return true;
        }
    }
}
