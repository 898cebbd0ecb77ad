using System;
using System.Collections.Generic;

namespace Torvik.Kvcore
{
    /// <summary>The range of a parameter as it is now: it follows other settings.</summary>
    public struct ParameterRange
    {
        /// <summary>The smallest value the camera takes now.</summary>
        public uint Minimum { get; }
        /// <summary>The largest value the camera takes now.</summary>
        public uint Maximum { get; }

        internal ParameterRange(uint minimum, uint maximum)
        {
            Minimum = minimum;
            Maximum = maximum;
        }

        /// <inheritdoc/>
        public override string ToString() => $"{Minimum}..{Maximum}";
    }

    /// <summary>
    /// An open camera of the last discovery (KvOpenCamera). Dispose it, or use it in a using
    /// statement: disposing saves the camera's configuration file and frees its serial port; after
    /// that every member throws ObjectDisposedException. A camera never disposed is closed when it is
    /// finalised, so its configuration file is still written. Every call holds <see cref="Driver.Lock"/>.
    /// </summary>
    public sealed class Camera : IDisposable
    {
        /// <summary>The size of the information block.</summary>
        public const int EepromBlockSize = 512;

        /// <summary>What a read of the information block delivers.</summary>
        public const int EepromReadSize = 504;

        private readonly CameraHandle handle;

        /// <summary>The key it was opened with.</summary>
        public uint Key { get; }

        /// <summary>Image width in pixels.</summary>
        public int Width { get; }

        /// <summary>Image height in rows: the row mask has one entry per row.</summary>
        public int Height { get; }

        /// <summary>Opens the camera of the last discovery with this key; <see cref="NotFoundException"/> for an unknown one.</summary>
        public Camera(uint key)
        {
            Key = key;
            lock (Driver.Lock)
            {
                KvException.Check(NativeMethods.KvOpenCamera(key, out handle), "KvOpenCamera", $"camera key {key}");
                handle.Description = $"Torvik.Kvcore.Camera with key {key}";
                handle.Track();
                try
                {
                    Height = Info(InfoItem.Height);
                    Width = Info(InfoItem.Width);
                }
                catch
                {
                    handle.Close(true);
                    throw;
                }
            }
        }

        /// <summary>Opens a camera that <see cref="Driver.Discover"/> found.</summary>
        public Camera(CameraDescriptor camera) : this((camera ?? throw new ArgumentNullException(nameof(camera))).Key) { }

        /// <summary>True once the camera is disposed.</summary>
        public bool IsDisposed => handle.IsClosed;

        /// <summary>Saves the configuration file and closes the camera. Disposing again does nothing.</summary>
        public void Dispose()
        {
            lock (Driver.Lock)
            {
                if (!handle.IsClosed)
                    handle.Close(true);
            }
        }

        /// <inheritdoc/>
        public override string ToString() =>
            $"Torvik.Kvcore.Camera key={Key} " + (IsDisposed ? "disposed" : $"{Width}x{Height}");

        // Callers hold Driver.Lock, so no other thread disposes the camera between this and the call.
        private CameraHandle Open()
        {
            if (handle.IsClosed)
                throw new ObjectDisposedException($"Torvik.Kvcore.Camera with key {Key}", $"camera {Key} is disposed");
            return handle;
        }

        // ---- Parameters ----

        /// <summary>The value of a parameter by its name ("Exposure", "ROI-Y0", ...; any case); not "RowMask" (<see cref="RowMask"/>).</summary>
        public uint Get(string name) => Get(Names.ParameterOf(name));

        /// <summary>
        /// The value of a parameter; <see cref="NotAvailableException"/> naming it when the camera cannot
        /// give it now. "RowMask" is no number: read <see cref="RowMask"/>.
        /// </summary>
        public unsafe uint Get(Parameter parameter)
        {
            if (Names.Known(parameter) == Parameter.RowMask)
                throw new ArgumentException("RowMask is one entry per row: read Camera.RowMask", nameof(parameter));
            lock (Driver.Lock)
            {
                uint value = 0;
                int status = NativeMethods.KvGetParameter(Open(), (uint)parameter, &value, null);
                KvException.Check(status, "KvGetParameter",
                                  $"{Names.Of(parameter)} cannot be given for this camera with its present settings");
                return value;
            }
        }

        /// <summary>Sets a parameter by its name and writes it to the camera (see <see cref="Set(Parameter, uint)"/>).</summary>
        public void Set(string name, uint value) => Set(Names.ParameterOf(name), value);

        /// <summary>
        /// Sets a parameter and writes it to the camera. <see cref="InvalidValueException"/> when the
        /// value is out of range, naming the parameter and its present range ("Exposure=20000 refused:
        /// the value must lie in 1..19999 now"); <see cref="InvalidIdException"/> for a read-only
        /// parameter. The camera keeps its setting then. "RowMask" is set through <see cref="RowMask"/>.
        /// </summary>
        public void Set(Parameter parameter, uint value)
        {
            if (Names.Known(parameter) == Parameter.RowMask)
                throw new ArgumentException("RowMask is one entry per row: set Camera.RowMask", nameof(parameter));
            string what = $"{Names.Of(parameter)}={value} refused";
            lock (Driver.Lock)
            {
                CameraHandle open = Open();
                var status = (KvStatus)NativeMethods.KvSetParameter(open, (int)parameter, value, 0);
                if (status == KvStatus.InvalidValue)
                    throw new InvalidValueException("KvSetParameter", $"{what}: {RangeText(open, parameter)}");
                if (status == KvStatus.InvalidId && Names.IsReadOnly(parameter))
                    throw new InvalidIdException("KvSetParameter", $"{what}: it is read only; the camera derives it from other settings");
                KvException.Check((int)status, "KvSetParameter", what);
            }
        }

        private static string RangeText(CameraHandle open, Parameter parameter)
        {
            if (NativeMethods.KvGetParameterAttribute(open, (uint)parameter, out uint low, out uint high) != 0)
                return "the value is out of its range";
            return $"the value must lie in {low}..{high} now";
        }

        /// <summary>The range of a parameter by its name, as it is now.</summary>
        public ParameterRange Range(string name) => Range(Names.ParameterOf(name));

        /// <summary>The range of a parameter as it is now.</summary>
        public ParameterRange Range(Parameter parameter)
        {
            Names.Known(parameter);
            lock (Driver.Lock)
            {
                KvException.Check(NativeMethods.KvGetParameterAttribute(Open(), (uint)parameter, out uint low, out uint high),
                                  "KvGetParameterAttribute", Names.Of(parameter));
                return new ParameterRange(low, high);
            }
        }

        /// <summary>"Exposure", microseconds.</summary>
        public uint Exposure { get => Get(Parameter.Exposure); set => Set(Parameter.Exposure, value); }
        /// <summary>"Period", microseconds.</summary>
        public uint Period { get => Get(Parameter.Period); set => Set(Parameter.Period, value); }
        /// <summary>"Gain".</summary>
        public uint Gain { get => Get(Parameter.Gain); set => Set(Parameter.Gain, value); }
        /// <summary>"RecordMode".</summary>
        public uint RecordMode { get => Get(Parameter.RecordMode); set => Set(Parameter.RecordMode, value); }
        /// <summary>"SyncInCfg".</summary>
        public uint SyncInCfg { get => Get(Parameter.SyncInCfg); set => Set(Parameter.SyncInCfg, value); }
        /// <summary>"ROI-Y0", the first row.</summary>
        public uint RoiY0 { get => Get(Parameter.RoiY0); set => Set(Parameter.RoiY0, value); }
        /// <summary>"ROI-Y1", the last row.</summary>
        public uint RoiY1 { get => Get(Parameter.RoiY1); set => Set(Parameter.RoiY1, value); }
        /// <summary>"ROIMode": 0 = row range, 1 = row mask.</summary>
        public uint RoiMode { get => Get(Parameter.RoiMode); set => Set(Parameter.RoiMode, value); }
        /// <summary>"ExpMode".</summary>
        public uint ExpMode { get => Get(Parameter.ExpMode); set => Set(Parameter.ExpMode, value); }
        /// <summary>"PixGain".</summary>
        public uint PixGain { get => Get(Parameter.PixGain); set => Set(Parameter.PixGain, value); }
        /// <summary>"OverlapRow" (read only).</summary>
        public uint OverlapRow => Get(Parameter.OverlapRow);
        /// <summary>"ModeIndex" (read only).</summary>
        public uint ModeIndex => Get(Parameter.ModeIndex);
        /// <summary>"ModeGroup" (read only).</summary>
        public uint ModeGroup => Get(Parameter.ModeGroup);
        /// <summary>"TriggerInCfg".</summary>
        public uint TriggerInCfg { get => Get(Parameter.TriggerInCfg); set => Set(Parameter.TriggerInCfg, value); }
        /// <summary>"PostTriggerFrame", frames.</summary>
        public uint PostTriggerFrame { get => Get(Parameter.PostTriggerFrame); set => Set(Parameter.PostTriggerFrame, value); }

        /// <summary>
        /// The selected rows, one entry per row (<see cref="Height"/>). It takes effect with
        /// <c>RoiMode = 1</c> on cameras that support row masks. Setting it takes exactly Height entries.
        /// </summary>
        public unsafe bool[] RowMask
        {
            get
            {
                var mask = new byte[Height];
                lock (Driver.Lock)
                {
                    fixed (byte* rows = mask)
                        KvException.Check(NativeMethods.KvGetParameter(Open(), (uint)Parameter.RowMask, rows, null), "KvGetParameter", "RowMask");
                }
                return Array.ConvertAll(mask, row => row != 0);
            }
            set
            {
                if (value == null)
                    throw new ArgumentNullException(nameof(value));
                if (value.Length != Height)
                    throw new ArgumentException($"the row mask has {Height} entries (one per row), not {value.Length}", nameof(value));
                byte[] mask = Array.ConvertAll(value, row => row ? (byte)1 : (byte)0);
                lock (Driver.Lock)
                {
                    fixed (byte* rows = mask)
                    {
                        // The driver takes the buffer's address as its low and high 32 bits.
                        ulong where = (ulong)rows;
                        KvException.Check(NativeMethods.KvSetParameter(Open(), (int)Parameter.RowMask, (uint)where, (uint)(where >> 32)),
                                          "KvSetParameter", "RowMask");
                    }
                }
            }
        }

        // ---- Information, commands, status, EEPROM ----

        /// <summary>An information item by kvtool's name ("width", "camera-number", ...).</summary>
        public int Info(string name) => Info(Names.InfoItemOf(name));

        /// <summary>An information item.</summary>
        public int Info(InfoItem item)
        {
            lock (Driver.Lock)
            {
                KvException.Check(NativeMethods.KvGetCameraInfo(Open(), (int)item, out int value, out _), "KvGetCameraInfo", item.ToString());
                return value;
            }
        }

        /// <summary>Every information item by its name.</summary>
        public IReadOnlyDictionary<string, int> Info()
        {
            var all = new Dictionary<string, int>();
            lock (Driver.Lock)
            {
                foreach (var item in Names.InfoItems)
                    all.Add(item.Key, Info(item.Value));
            }
            return all;
        }

        /// <summary>Sends "start", "stop", "trigger" or "reset".</summary>
        public void SendCommand(string name) => SendCommand(Names.CommandOf(name));

        /// <summary>Sends a command.</summary>
        public void SendCommand(Command command)
        {
            lock (Driver.Lock)
                KvException.Check(NativeMethods.KvSendCommand(Open(), (int)command), "KvSendCommand", command.ToString());
        }

        /// <summary>Bit 0 of the camera's status register (1 also when the camera does not answer).</summary>
        public int Status
        {
            get
            {
                lock (Driver.Lock)
                {
                    KvException.Check(NativeMethods.KvGetStatus(Open(), out int status), "KvGetStatus");
                    return status;
                }
            }
        }

        /// <summary>
        /// The camera's information block as it reads back: 504 bytes, with the current values of
        /// registers 2 and 3 as 16-bit words at offsets 0xD4 and 0xD6.
        /// </summary>
        public unsafe byte[] ReadEeprom()
        {
            var block = new byte[EepromBlockSize];
            lock (Driver.Lock)
            {
                fixed (byte* first = block)
                    KvException.Check(NativeMethods.KvReadWriteEEPROM(Open(), 0, first, block.Length), "KvReadWriteEEPROM", "reading the information block");
            }
            Array.Resize(ref block, EepromReadSize);
            return block;
        }

        /// <summary>
        /// Programs the information block: data (at most 512 bytes, with the signature "VINF" at
        /// offset 2 followed by a zero byte, letters in any case), followed by zeros. Returns when the
        /// camera is done; a block as <see cref="ReadEeprom"/> gives it can be written back.
        /// ArgumentException, before anything is sent, for more than 512 bytes or a block without the
        /// signature; <see cref="DeviceException"/> when the transfer fails.
        /// </summary>
        public unsafe void WriteEeprom(byte[] data)
        {
            if (data == null)
                throw new ArgumentNullException(nameof(data));
            lock (Driver.Lock)
            {
                CameraHandle open = Open();
                if (data.Length > EepromBlockSize)
                    throw new ArgumentException($"the information block holds {EepromBlockSize} bytes, not {data.Length}; nothing was sent", nameof(data));
                // The camera takes the block padded with zeros to its full size: check it as it will be sent.
                var image = new byte[EepromBlockSize];
                Buffer.BlockCopy(data, 0, image, 0, data.Length);
                if (!HasSignature(image))
                    throw new ArgumentException("the information block carries no signature: bytes 2 to 6 must be \"VINF\" and a zero byte " +
                                                $"(of {data.Length} bytes given); nothing was sent", nameof(data));
                fixed (byte* first = image)
                    KvException.Check(NativeMethods.KvReadWriteEEPROM(open, 1, first, data.Length), "KvReadWriteEEPROM", "programming the information block");
            }
        }

        private static bool HasSignature(byte[] image)
        {
            const string signature = "VINF";
            for (int i = 0; i < signature.Length; i++)
            {
                if (char.ToUpperInvariant((char)image[2 + i]) != signature[i])
                    return false;
            }
            return image[6] == 0;
        }
    }
}
