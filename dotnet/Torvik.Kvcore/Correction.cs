using System;
using System.Collections.Generic;

namespace Torvik.Kvcore
{
    /// <summary>A window of the sensor: its left column, top row, width in pixels and height in rows.</summary>
    public struct Window
    {
        /// <summary>The first column.</summary>
        public uint Left { get; }
        /// <summary>The first row.</summary>
        public uint Top { get; }
        /// <summary>Pixels per row.</summary>
        public uint Width { get; }
        /// <summary>Rows.</summary>
        public uint Height { get; }

        /// <summary>The window (left, top, width, height).</summary>
        public Window(uint left, uint top, uint width, uint height)
        {
            Left = left;
            Top = top;
            Width = width;
            Height = height;
        }

        /// <inheritdoc/>
        public override string ToString() => $"({Left}, {Top}, {Width}, {Height})";
    }

    /// <summary>The choices of one correction; the defaults correct the whole sensor with offset map 0 and gain map 0.</summary>
    public sealed class CorrectionOptions
    {
        /// <summary>The stages; <see cref="CorrectionFlags.Gain"/> only together with <see cref="CorrectionFlags.Offset"/>.</summary>
        public CorrectionFlags Flags { get; set; } = CorrectionFlags.Offset | CorrectionFlags.Gain;
        /// <summary>The window of the sensor; null for the whole sensor.</summary>
        public Window? Window { get; set; }
        /// <summary>The offset map item of the calibration file.</summary>
        public uint OffsetIndex { get; set; }
        /// <summary>The gain map item of the calibration file.</summary>
        public uint GainIndex { get; set; }
        /// <summary>The row that <see cref="CorrectionFlags.RepairRow"/> replaces by its neighbours.</summary>
        public uint RepairRow { get; set; }
        /// <summary>The driver's offset of the lower rows.</summary>
        public int LowerRowsOffset { get; set; }
        /// <summary>
        /// True corrects even when the calibration file does not give the maps the stages ask for, as
        /// the driver does; by default that throws <see cref="MissingMapException"/>.
        /// </summary>
        public bool AllowMissingMaps { get; set; }
    }

    /// <summary>
    /// A correction object for one camera number and sensor variant (1, 2 or 3). It never talks to the
    /// camera: maps come from the camera's calibration file. A correction that asks for a map the file
    /// does not give is refused (<see cref="MissingMapException"/>) unless
    /// <see cref="CorrectionOptions.AllowMissingMaps"/> asks for the driver's own behaviour. Dispose it,
    /// or use it in a using statement; one never disposed is closed when it is finalised.
    /// Threads: distinct Correction objects correct on distinct threads at the same time, beside the
    /// camera calls of other threads; one object lets one thread at a time use its handle (the others
    /// wait for it).
    /// </summary>
    public sealed class Correction : IDisposable
    {
        /// <summary>Reference bytes in front of every raw row of a sensor-variant-3 camera.</summary>
        public const int ReferenceColumnCount = 32;

        private static readonly CorrectionOptions Defaults = new CorrectionOptions();
        private const CorrectionFlags KnownFlags = CorrectionFlags.Offset | CorrectionFlags.Gain | CorrectionFlags.RepairRow;

        private readonly ImageHandle handle;
        // One thread at a time on the handle: the driver's object keeps the maps it loaded last.
        private readonly object gate = new object();
        // The last (flags, offset, gain) found complete in the file: one check per choice of maps.
        private CorrectionFlags checkedFlags;
        private uint checkedOffset, checkedGain;
        private bool anyChecked;

        /// <summary>The camera number whose calibration file gives the maps.</summary>
        public uint CameraNumber { get; }
        /// <summary>1, 2 or 3.</summary>
        public int SensorVariant { get; }
        /// <summary>Sensor width in pixels.</summary>
        public uint Width { get; }
        /// <summary>Sensor height in rows.</summary>
        public uint Height { get; }
        /// <summary>Reference bytes in front of every raw row (32 on sensor variant 3, else 0).</summary>
        public uint ReferenceColumns { get; }
        /// <summary>The calibration file as it was when the object opened (when the driver decides whether it takes maps from it).</summary>
        public CalibrationFile Calibration { get; }

        /// <summary>Opens a correction object; ArgumentOutOfRangeException for a sensor variant other than 1, 2 or 3.</summary>
        public Correction(uint cameraNumber, int sensorVariant)
        {
            switch (sensorVariant)
            {
                case 1: Width = 1280; Height = 1024; break;
                case 2: Width = 2320; Height = 1728; break;
                case 3: Width = 2288; Height = 1728; ReferenceColumns = ReferenceColumnCount; break;
                default: throw new ArgumentOutOfRangeException(nameof(sensorVariant), sensorVariant, "the sensor variant is 1, 2 or 3");
            }
            CameraNumber = cameraNumber;
            SensorVariant = sensorVariant;
            Calibration = CalibrationFile.OfCamera(cameraNumber);
            KvException.Check(NativeMethods.KvImageOpen(cameraNumber, sensorVariant, out handle), "KvImageOpen", $"camera {cameraNumber}");
            handle.Description = $"Torvik.Kvcore.Correction of camera {cameraNumber}";
        }

        /// <summary>Opens a correction object for a camera that discovery found.</summary>
        public Correction(CameraDescriptor camera)
            : this((camera ?? throw new ArgumentNullException(nameof(camera))).CameraNumber, camera.SensorVariant) { }

        /// <summary>True once the object is disposed.</summary>
        public bool IsDisposed => handle.IsClosed;

        /// <summary>Releases the object and its maps. Disposing again does nothing.</summary>
        public void Dispose()
        {
            lock (gate)
            {
                if (!handle.IsClosed)
                    handle.Close(true);
            }
        }

        /// <inheritdoc/>
        public override string ToString() =>
            $"Torvik.Kvcore.Correction camera={CameraNumber} variant={SensorVariant}" + (IsDisposed ? " disposed" : "");

        // Callers hold gate, so no other thread disposes the object between this and the call.
        private ImageHandle Open()
        {
            if (handle.IsClosed)
                throw new ObjectDisposedException(ToString(), $"the correction of camera {CameraNumber} is disposed");
            return handle;
        }

        /// <summary>The window of the options, or the whole sensor.</summary>
        private Window WindowOf(CorrectionOptions options) => options.Window ?? new Window(0, 0, Width, Height);

        /// <summary>The bytes of a raw frame of the window (null: the whole sensor), reference columns included.</summary>
        public long RawLength(Window? window = null)
        {
            Window w = window ?? new Window(0, 0, Width, Height);
            return ((long)ReferenceColumns + w.Width) * w.Height;
        }

        /// <summary>The bytes of a corrected frame of the window (null: the whole sensor).</summary>
        public long CorrectedLength(Window? window = null)
        {
            Window w = window ?? new Window(0, 0, Width, Height);
            return (long)w.Width * w.Height;
        }

        /// <summary>The stages the calibration file gives maps for: Offset | Gain, Offset or None.</summary>
        public CorrectionFlags AvailableStages(uint offsetIndex = 0, uint gainIndex = 0)
        {
            long pixels = (long)Width * Height;
            if (Calibration.MapProblem(CorrectionFlags.Offset, offsetIndex, pixels).Length > 0)
                return CorrectionFlags.None;
            if (Calibration.MapProblem(CorrectionFlags.Gain, gainIndex, pixels).Length > 0)
                return CorrectionFlags.Offset;
            return CorrectionFlags.Offset | CorrectionFlags.Gain;
        }

        /// <summary>Corrects one raw frame into a new array of the window's size.</summary>
        public byte[] Correct(byte[] raw, CorrectionOptions options = null)
        {
            var corrected = new byte[CorrectedLength((options ?? Defaults).Window)];
            Correct(raw, corrected, options);
            return corrected;
        }

        /// <summary>
        /// Corrects one raw frame into the caller's array, which the driver writes itself (the arrays
        /// are pinned for the call; nothing is copied). raw holds <see cref="RawLength"/> bytes of the
        /// window (its rows, each with the reference columns in front of its pixels), corrected
        /// <see cref="CorrectedLength"/> bytes. Every check runs before the driver is called
        /// (ArgumentException, <see cref="MissingMapException"/>) and nothing is written then; a
        /// window reaching beyond the sensor is refused by the driver (<see cref="InvalidArgException"/>),
        /// which writes nothing either.
        /// </summary>
        public unsafe void Correct(byte[] raw, byte[] corrected, CorrectionOptions options = null)
        {
            if (raw == null)
                throw new ArgumentNullException(nameof(raw));
            if (corrected == null)
                throw new ArgumentNullException(nameof(corrected));
            if (ReferenceEquals(raw, corrected))
                throw new ArgumentException("corrected must not be raw: a row would be read after it was written", nameof(corrected));
            fixed (byte* r = raw)
            fixed (byte* c = corrected)
                Correct(r, raw.LongLength, c, corrected.LongLength, options);
        }

        /// <summary>
        /// Corrects one raw frame between two buffers of native or pinned memory, such as a
        /// Span&lt;byte&gt; taken with <c>fixed (byte* p = span)</c>: the checks and the call of
        /// <see cref="Correct(byte[], byte[], CorrectionOptions)"/>, with the lengths of the buffers.
        /// </summary>
        public unsafe void Correct(byte* raw, long rawLength, byte* corrected, long correctedLength, CorrectionOptions options = null)
        {
            options = options ?? Defaults;
            Window window = WindowOf(options);
            if (handle.IsClosed)
                Open(); // a disposed object says so before anything else
            if (window.Width == 0 || window.Height == 0)
                throw new ArgumentException($"window {window} is empty: give a width and a height of at least 1", nameof(options));
            CheckLength("raw", raw, rawLength, RawLength(window));
            CheckLength("corrected", corrected, correctedLength, CorrectedLength(window));
            if (raw < corrected + correctedLength && corrected < raw + rawLength)
                throw new ArgumentException("corrected must not overlap raw: a row would be read after it was written", nameof(corrected));
            // Each choice read once: another thread changing the options meanwhile cannot slip a map past the check.
            uint offsetIndex = options.OffsetIndex, gainIndex = options.GainIndex;
            CorrectionFlags stages = CheckStages(options.Flags, offsetIndex, gainIndex, options.AllowMissingMaps);
            uint repairRow = options.RepairRow;
            int lowerRowsOffset = options.LowerRowsOffset;
            lock (gate)
            {
                int status = NativeMethods.KvImageCorrectData(Open(), raw, corrected, offsetIndex, gainIndex, repairRow, window.Left,
                                                              window.Top, window.Width, window.Height, (uint)stages, lowerRowsOffset);
                if (status != 0)
                    throw KvException.For((KvStatus)status, "KvImageCorrectData", $"window {window} of the {Width} x {Height} sensor");
            }
        }

        /// <summary>The pointer form of Correct for callers without unsafe code (memory of Marshal.AllocHGlobal, a mapped file).</summary>
        public unsafe void Correct(IntPtr raw, long rawLength, IntPtr corrected, long correctedLength, CorrectionOptions options = null) =>
            Correct((byte*)raw, rawLength, (byte*)corrected, correctedLength, options);

        private static unsafe void CheckLength(string what, byte* buffer, long length, long wanted)
        {
            if (buffer == null && length != 0) // an empty array pins as null: its length says more
                throw new ArgumentNullException(what);
            if (length != wanted)
                throw new ArgumentException($"{what} must hold {wanted} bytes for this window, not {length}", what);
        }

        /// <summary>The flags once the file is found to give the maps they ask for.</summary>
        private CorrectionFlags CheckStages(CorrectionFlags stages, uint offsetIndex, uint gainIndex, bool allowMissingMaps)
        {
            if ((stages & ~KnownFlags) != 0)
                throw new ArgumentException($"flags {(uint)stages} hold bits the correction does not know (Offset 1, Gain 2, RepairRow 4)", "options");
            if ((stages & CorrectionFlags.Gain) != 0 && (stages & CorrectionFlags.Offset) == 0)
                throw new ArgumentException("the gain stage runs only together with the offset stage: give Offset | Gain", "options");
            if ((stages & CorrectionFlags.Offset) == 0 || allowMissingMaps)
                return stages;
            lock (gate)
            {
                if (anyChecked && stages == checkedFlags && offsetIndex == checkedOffset && gainIndex == checkedGain)
                    return stages;
            }
            RequireMaps(stages, offsetIndex, gainIndex);
            lock (gate)
            {
                anyChecked = true;
                checkedFlags = stages;
                checkedOffset = offsetIndex;
                checkedGain = gainIndex;
            }
            return stages;
        }

        /// <summary>
        /// Offset map item index of the calibration file: Height x Width bytes. <see cref="NoBufferException"/>
        /// when there is no calibration file, <see cref="MissingMapException"/> when the file does not
        /// hold the item, unless allowMissingMaps asks for the driver's answer (the map as it was).
        /// </summary>
        public byte[] OffsetMap(uint index = 0, bool allowMissingMaps = false)
        {
            var map = new byte[(long)Width * Height];
            ReadMap(CorrectionFlags.Offset, index, allowMissingMaps, map, map.LongLength);
            return map;
        }

        /// <summary>Gain map item index: Height x Width 16-bit values, 1024 is a gain of 1 (see <see cref="OffsetMap"/>).</summary>
        public ushort[] GainMap(uint index = 0, bool allowMissingMaps = false)
        {
            var map = new ushort[(long)Width * Height];
            ReadMap(CorrectionFlags.Gain, index, allowMissingMaps, map, map.LongLength * 2);
            return map;
        }

        private unsafe void ReadMap(CorrectionFlags kind, uint index, bool allowMissingMaps, Array map, long bytes)
        {
            if (handle.IsClosed)
                Open();
            if (!allowMissingMaps && Calibration.Problem.Length == 0)
                RequireMaps(kind, kind == CorrectionFlags.Offset ? index : 0, kind == CorrectionFlags.Gain ? index : 0);
            lock (gate)
            {
                var pin = System.Runtime.InteropServices.GCHandle.Alloc(map, System.Runtime.InteropServices.GCHandleType.Pinned);
                try
                {
                    string name = kind == CorrectionFlags.Offset ? "offset" : "gain";
                    KvException.Check(NativeMethods.KvImageGetCorrectionBuffer(Open(), index, (uint)kind, (void*)pin.AddrOfPinnedObject(), (uint)bytes),
                                      "KvImageGetCorrectionBuffer", $"{name} map {index}");
                }
                finally
                {
                    pin.Free();
                }
            }
        }

        /// <summary>Throws MissingMapException unless the file gives every map of stages whole.</summary>
        private void RequireMaps(CorrectionFlags stages, uint offsetIndex, uint gainIndex)
        {
            var wanted = new List<KeyValuePair<CorrectionFlags, uint>>();
            if ((stages & CorrectionFlags.Offset) != 0)
                wanted.Add(new KeyValuePair<CorrectionFlags, uint>(CorrectionFlags.Offset, offsetIndex));
            if ((stages & CorrectionFlags.Gain) != 0)
                wanted.Add(new KeyValuePair<CorrectionFlags, uint>(CorrectionFlags.Gain, gainIndex));
            long pixels = (long)Width * Height;
            var problems = new List<string>();
            var asked = new List<string>();
            foreach (var each in wanted)
            {
                asked.Add($"{(each.Key == CorrectionFlags.Offset ? "offset" : "gain")} map {each.Value}");
                string problem = Calibration.MapProblem(each.Key, each.Value, pixels);
                if (problem.Length > 0)
                    problems.Add(problem);
            }
            if (problems.Count == 0)
                return;
            CalibrationFile file = Calibration;
            string text = file.Problem.Length > 0
                ? $"{string.Join(" and ", asked)} asked for, but the calibration file {file.Path} {file.Problem} (the driver looks in " +
                  $"{CalibrationFile.SearchOrder}); the driver would pass the frame through without the file's maps"
                : $"{string.Join(" and ", asked)} asked for, but the calibration file {file.Path} {string.Join("; ", problems)} (it holds " +
                  $"{file.Describe()}); the driver would use an empty map or the one loaded before, and an empty gain map blackens the frame";
            throw new MissingMapException(text + ". Set AllowMissingMaps for the driver's behaviour, or leave the stage out of Flags",
                                          file.Path, file.Describe());
        }
    }
}
