using System;
using System.Runtime.InteropServices;

namespace Torvik.Kvcore
{
    /// <summary>One camera as the driver's discovery reports it: the 180-byte C descriptor.</summary>
    [StructLayout(LayoutKind.Sequential, Pack = 4)]
    internal unsafe struct KvCameraDescriptor
    {
        public uint StructSize;
        public uint IsOpen;
        public uint CameraKey;
        public uint SensorClass;
        public uint SensorVariant;
        public uint ModelCode;
        public uint CameraNumber;
        public uint ConfigCode;
        public uint GrabberTag;
        public uint Width;
        public uint Height;
        public uint FirmwareVersion;
        public uint Class1Flag;
        public fixed byte PortIdentifier[128];
    }

    /// <summary>
    /// The driver's 19 exports, declared once. Every argument has the width of the C type (no C
    /// <c>long</c>, whose width differs between Windows and Linux). The exports are cdecl on Linux;
    /// x64 Windows has a single calling convention, so cdecl is right there too. The library name
    /// "Kvcore" becomes Kvcore.dll on Windows; on Linux Mono maps it to libkvcore.so.1 through
    /// Torvik.Kvcore.dll.config, and .NET Core 3 and later through <see cref="LibraryResolver"/>.
    /// Buffers go as pointers: callers pin managed arrays for the length of one call, so the driver
    /// reads and writes the caller's memory itself and no copy is made.
    /// </summary>
    internal static unsafe class NativeMethods
    {
        internal const string Library = "Kvcore";

        static NativeMethods()
        {
            LibraryResolver.Register();
        }

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvGetVersion(out ushort major, out ushort minor);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvLoadDriver();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvUnloadDriver();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvGetSystemParameter(int id, out int value);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvSetSystemParameter(int id, int value);

        // A narrow string as the driver takes it: the ANSI code page on Windows, UTF-8 elsewhere. A
        // character the code page lacks is refused (ArgumentException), never replaced by a look-alike.
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true, CharSet = CharSet.Ansi,
                   BestFitMapping = false, ThrowOnUnmappableChar = true)]
        internal static extern int KvEnumCameras([MarshalAs(UnmanagedType.LPStr)] string directory, KvCameraDescriptor* cameras,
                                                 ref uint count);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvOpenCamera(uint cameraKey, out CameraHandle camera);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvCloseCamera(IntPtr camera);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvGetCameraInfo(CameraHandle camera, int item, out int value, out int value2);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvGetParameterAttribute(CameraHandle camera, uint parameter, out uint minimum,
                                                           out uint maximum);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvGetParameter(CameraHandle camera, uint parameter, void* value, uint* extra);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvSetParameter(CameraHandle camera, int parameter, uint value, uint valueHigh);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvSendCommand(CameraHandle camera, int command);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvGetStatus(CameraHandle camera, out int status);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvReadWriteEEPROM(CameraHandle camera, int write, byte* block, int length);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvImageOpen(uint cameraNumber, int sensorVariant, out ImageHandle image);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvImageClose(IntPtr image);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvImageCorrectData(ImageHandle image, byte* raw, byte* corrected, uint offsetIndex,
                                                      uint gainIndex, uint repairRow, uint roiLeft, uint roiTop,
                                                      uint roiWidth, uint roiHeight, uint flags, int lowerRowsOffset);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]
        internal static extern int KvImageGetCorrectionBuffer(ImageHandle image, uint mapIndex, uint flags, void* buffer,
                                                              uint bufferLength);
    }
}
