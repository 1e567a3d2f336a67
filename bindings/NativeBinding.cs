using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace LedWallBindings
{
    // Resolves every platform-invoke entry of a class before the first call,
    // so that a missing native library (or a library it needs, such as the
    // bridge library) or a missing entry surfaces from the constructor as
    // DllNotFoundException or EntryPointNotFoundException, on every runtime
    // and before any traffic reaches the wall. The class stays usable: a
    // later constructor tries again.
    internal static class NativeBinding
    {
        private static bool bound;

        public static void BindAll(Type entries)
        {
            if (bound)
            {
                return;
            }
            foreach (MethodInfo entry in entries.GetMethods(BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.DeclaredOnly))
            {
                Bind(entry);
            }
            bound = true;
        }

#if NETFRAMEWORK
        // .NET Framework and Mono load the library and look the entry up here.
        private static void Bind(MethodInfo entry)
        {
            Marshal.Prelink(entry);
        }
#else
        // Current .NET only prepares the call here; load the library and look
        // the entry up the way the call itself would.
        private static void Bind(MethodInfo entry)
        {
            DllImportAttribute import = entry.GetCustomAttribute<DllImportAttribute>();
            if (import == null)
            {
                return;
            }
            IntPtr library = NativeLibrary.Load(import.Value, entry.DeclaringType.Assembly, null);
            NativeLibrary.GetExport(library, import.EntryPoint ?? entry.Name);
        }
#endif
    }
}
