using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Torvik.Kvcore
{
    /// <summary>One camera found by <see cref="Driver.Discover"/> (the C KvCameraDescriptor).</summary>
    public sealed class CameraDescriptor
    {
        /// <summary>The key that opens it (<see cref="Torvik.Kvcore.Camera"/>).</summary>
        public uint Key { get; }
        /// <summary>1: the 1280 x 1024 sensor; 2: the 1728-row sensor.</summary>
        public uint SensorClass { get; }
        /// <summary>1, 2 or 3 (3 has <see cref="ReferenceColumns"/> reference bytes per raw row).</summary>
        public int SensorVariant { get; }
        /// <summary>From the camera's information block.</summary>
        public uint ModelCode { get; }
        /// <summary>Names the configuration and calibration files.</summary>
        public uint CameraNumber { get; }
        /// <summary>From the camera's information block.</summary>
        public uint ConfigCode { get; }
        /// <summary>The frame-grabber maker of the serial library, 0 if unknown.</summary>
        public uint GrabberTag { get; }
        /// <summary>Image width in pixels.</summary>
        public uint Width { get; }
        /// <summary>Image height in rows.</summary>
        public uint Height { get; }
        /// <summary>Camera register 3; 1 when it cannot be read.</summary>
        public uint FirmwareVersion { get; }
        /// <summary>True for sensor class 1.</summary>
        public bool Class1Flag { get; }
        /// <summary>The serial library's text for the port.</summary>
        public string PortIdentifier { get; }

        /// <summary>Reference bytes in front of every raw row: 32 on sensor variant 3, else 0.</summary>
        public int ReferenceColumns => SensorVariant == 3 ? Correction.ReferenceColumnCount : 0;

        internal unsafe CameraDescriptor(KvCameraDescriptor* d)
        {
            Key = d->CameraKey;
            SensorClass = d->SensorClass;
            SensorVariant = (int)d->SensorVariant;
            ModelCode = d->ModelCode;
            CameraNumber = d->CameraNumber;
            ConfigCode = d->ConfigCode;
            GrabberTag = d->GrabberTag;
            Width = d->Width;
            Height = d->Height;
            FirmwareVersion = d->FirmwareVersion;
            Class1Flag = d->Class1Flag != 0;
            int length = 0;
            while (length < 128 && d->PortIdentifier[length] != 0)
                length++;
            PortIdentifier = Marshal.PtrToStringAnsi((IntPtr)d->PortIdentifier, length); // ANSI on Windows, UTF-8 elsewhere
        }

        /// <inheritdoc/>
        public override string ToString() =>
            $"camera {CameraNumber} (key {Key}, class {SensorClass}, variant {SensorVariant}, {Width} x {Height}) on {PortIdentifier}";
    }

    /// <summary>
    /// The process-wide calls of the driver: its version, discovery and the preferred baud rate.
    /// Threads: the driver's discovery and camera calls share its state without locks, so every such
    /// call of this assembly holds <see cref="Lock"/> and they run one after another, from any
    /// number of threads. Corrections do not take it (see <see cref="Correction"/>).
    /// </summary>
    public static class Driver
    {
        /// <summary>Held by every discovery and camera call; take it to make several of them one step.</summary>
        public static readonly object Lock = new object();

        // Room for every camera a machine plausibly has in the first discovery.
        private const uint FirstRoom = 256;

        /// <summary>The first two numbers of the driver library's version.</summary>
        public static Version Version
        {
            get
            {
                lock (Lock)
                {
                    KvException.Check(NativeMethods.KvGetVersion(out ushort major, out ushort minor), "KvGetVersion");
                    return new Version(major, minor);
                }
            }
        }

        /// <summary>
        /// Discovers every camera on every port of every Camera Link serial library of directory
        /// (null: the machine's Camera Link serial directory) and replaces the driver's list of the
        /// last discovery, which <see cref="Camera"/> opens from. Empty when no camera answers.
        /// Discovery opens every port and waits for each camera's answer: seconds on a large machine.
        /// </summary>
        public static unsafe IReadOnlyList<CameraDescriptor> Discover(string directory = null)
        {
            if (directory != null && directory.IndexOf('\0') >= 0)
                throw new ArgumentException($"directory \"{directory.Replace("\0", "\\0")}\" contains a NUL character", nameof(directory));
            // The driver fills at most the room given: a full array means there may be more, and
            // discovery runs again with twice the room (it starts over, so the result is whole).
            for (uint capacity = FirstRoom; ; capacity *= 2)
            {
                var cameras = new KvCameraDescriptor[capacity];
                uint count = capacity;
                fixed (KvCameraDescriptor* first = cameras)
                {
                    lock (Lock)
                        KvException.Check(NativeMethods.KvEnumCameras(directory, first, ref count), "KvEnumCameras");
                    if (count >= capacity)
                        continue;
                    var found = new List<CameraDescriptor>((int)count);
                    for (uint i = 0; i < count; i++)
                        found.Add(new CameraDescriptor(first + i));
                    return found;
                }
            }
        }

        /// <summary>The baud-rate code that discovery and camera open try first (None: no preference), for this process.</summary>
        public static BaudRate BaudRate
        {
            get
            {
                lock (Lock)
                {
                    KvException.Check(NativeMethods.KvGetSystemParameter(SystemBaudRate, out int value), "KvGetSystemParameter");
                    return (BaudRate)value;
                }
            }
            set
            {
                lock (Lock)
                    KvException.Check(NativeMethods.KvSetSystemParameter(SystemBaudRate, (int)value), "KvSetSystemParameter",
                                      $"BaudRate={(int)value} refused: give one code of the rates, or 0 for no preference");
            }
        }

        private const int SystemBaudRate = 100;
    }
}
