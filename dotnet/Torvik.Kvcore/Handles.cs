using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Runtime.InteropServices;

namespace Torvik.Kvcore
{
    /// <summary>
    /// A driver handle owned by one object. The runtime keeps a handle alive while a call uses it and
    /// releases it exactly once: at Dispose, or from the finalizer when its owner was never disposed,
    /// so a forgotten camera still writes its configuration file. A forgotten one is reported on the
    /// trace listeners, as Python reports an unclosed file.
    /// </summary>
    internal abstract class DriverHandle : SafeHandle
    {
        private volatile bool disposing;

        protected DriverHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid => handle == IntPtr.Zero;

        /// <summary>What the owner is, for the report of a forgotten one.</summary>
        internal string Description { get; set; } = "a Kvcore object";

        /// <summary>Releases the handle now, as its owner's Dispose asks.</summary>
        internal void Close(bool byOwner)
        {
            disposing = byOwner;
            Dispose();
        }

        protected override bool ReleaseHandle()
        {
            if (!disposing)
                Trace.TraceWarning($"{Description} was never disposed: closed now, as it is finalised or the program ends; " +
                                   "dispose it, or use it in a using statement");
            return Release(handle) == 0;
        }

        protected abstract int Release(IntPtr value);
    }

    /// <summary>
    /// A camera session (KvCameraHandle); releasing it saves the configuration file. A camera still
    /// open when the process ends is closed then: .NET Core and .NET 5 and later run no finalizers
    /// at exit, and the session's settings would be lost.
    /// </summary>
    internal sealed class CameraHandle : DriverHandle
    {
        // Weak: a camera its program forgot is still finalised as soon as the collector finds it.
        private static readonly List<WeakReference> Open = new List<WeakReference>();

        static CameraHandle()
        {
            AppDomain.CurrentDomain.ProcessExit += (sender, e) => CloseForgotten();
        }

        /// <summary>Remembers an opened camera for the end of the process.</summary>
        internal void Track()
        {
            lock (Open)
            {
                Open.RemoveAll(each => !each.IsAlive);
                Open.Add(new WeakReference(this));
            }
        }

        private static void CloseForgotten()
        {
            WeakReference[] all;
            lock (Open)
                all = Open.ToArray();
            foreach (WeakReference each in all)
            {
                if (each.Target is CameraHandle camera && !camera.IsClosed && !camera.IsInvalid)
                    camera.Close(false);
            }
        }

        // Closing is a camera call: one at a time with every other, also from the finalizer thread.
        protected override int Release(IntPtr value)
        {
            lock (Driver.Lock)
                return NativeMethods.KvCloseCamera(value);
        }
    }

    /// <summary>A correction object (KvImageHandle); the image calls need no lock of the driver.</summary>
    internal sealed class ImageHandle : DriverHandle
    {
        protected override int Release(IntPtr value) => NativeMethods.KvImageClose(value);
    }
}
