using System;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Threading;

namespace Torvik.Kvcore
{
    /// <summary>
    /// Finds the driver on Linux under .NET Core 3 and later, whose own search for "Kvcore" tries
    /// libKvcore.so and Kvcore.so but never the driver's file, libkvcore.so.1. Those runtimes take
    /// a resolver per assembly (NativeLibrary.SetDllImportResolver); the assembly targets .NET
    /// Standard 2.0, which does not know that type, so it is found by reflection. Mono has no such
    /// type and maps the name through Torvik.Kvcore.dll.config instead; Windows finds Kvcore.dll
    /// by its name.
    /// </summary>
    internal static class LibraryResolver
    {
        /// <summary>The driver's file on Linux: the name of its ABI, as the linker records it.</summary>
        internal const string LinuxFile = "libkvcore.so.1";

        private static int registered;
        private static MethodInfo load;

        internal static void Register()
        {
            if (Interlocked.Exchange(ref registered, 1) != 0 || Environment.OSVersion.Platform == PlatformID.Win32NT)
                return;
            Type nativeLibrary = typeof(Marshal).Assembly.GetType("System.Runtime.InteropServices.NativeLibrary");
            Type resolver = typeof(Marshal).Assembly.GetType("System.Runtime.InteropServices.DllImportResolver");
            if (nativeLibrary == null || resolver == null)
                return; // Mono, .NET Framework: the dllmap or the system's search applies
            load = nativeLibrary.GetMethod("Load", new[] { typeof(string), typeof(Assembly), typeof(DllImportSearchPath?) });
            MethodInfo register = nativeLibrary.GetMethod("SetDllImportResolver");
            MethodInfo resolve = typeof(LibraryResolver).GetMethod("Resolve", BindingFlags.NonPublic | BindingFlags.Static);
            if (load == null || register == null || resolve == null)
                return;
            register.Invoke(null, new object[] { typeof(LibraryResolver).Assembly, Delegate.CreateDelegate(resolver, resolve) });
        }

        // Zero lets the runtime go on with its own search, whose failure names what it tried.
        private static IntPtr Resolve(string name, Assembly assembly, DllImportSearchPath? searchPath)
        {
            if (name != NativeMethods.Library)
                return IntPtr.Zero;
            try
            {
                return (IntPtr)load.Invoke(null, new object[] { LinuxFile, assembly, searchPath });
            }
            catch (TargetInvocationException)
            {
                return IntPtr.Zero;
            }
        }
    }
}
