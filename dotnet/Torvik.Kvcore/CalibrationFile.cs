using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;

namespace Torvik.Kvcore
{
    /// <summary>Map items <see cref="First"/> to <see cref="Stop"/> - 1 of one kind, all from one record of the file.</summary>
    public sealed class MapItems
    {
        /// <summary>The first item of the record the driver takes.</summary>
        public int First { get; }
        /// <summary>One past the last item.</summary>
        public int Stop { get; }
        /// <summary>Bytes per item in the file.</summary>
        public uint ItemSize { get; }
        /// <summary>Bits per stored value.</summary>
        public uint BitsPerValue { get; }

        internal MapItems(int first, int stop, uint itemSize, uint bitsPerValue)
        {
            First = first;
            Stop = stop;
            ItemSize = itemSize;
            BitsPerValue = bitsPerValue;
        }

        // Packed widths the driver reads but stores nothing of.
        internal bool Unexpanded => BitsPerValue == 9 || BitsPerValue == 11 || BitsPerValue == 13 || BitsPerValue == 14 || BitsPerValue == 15;

        /// <summary>How many bytes of a map of mapBytes the driver fills from one of these items.</summary>
        internal long BytesFilled(long mapBytes)
        {
            if (BitsPerValue == 10 || BitsPerValue == 12)
            {
                // Packed: 4 values in 5 bytes, or 2 in 3; 16-bit words come out.
                long groupBytes = BitsPerValue == 10 ? 5 : 3, groupValues = BitsPerValue == 10 ? 4 : 2;
                long groups = Math.Min(mapBytes / 2 / groupValues, ItemSize / groupBytes);
                return groups * groupValues * 2;
            }
            return Unexpanded ? 0 : Math.Min(ItemSize, mapBytes);
        }
    }

    /// <summary>
    /// The table of contents of a camera's calibration file, read the way the driver reads it. The
    /// driver corrects with an empty map when the file lacks the map a correction asks for (a black
    /// frame for a missing gain map) and reports success; <see cref="Correction"/> reads this first,
    /// so that it can refuse such a correction and say what the file holds. Only record headers are
    /// read; the maps stay on disk.
    /// </summary>
    public sealed class CalibrationFile
    {
        /// <summary>The driver builds paths in buffers of 260 bytes, the terminating zero included.</summary>
        public const int PathLimit = 259;

        private const int FileHeaderSize = 16, RecordHeaderSize = 32, LastValidType = 21;
        private const uint OffsetRecord = 1, GainRecord = 2;

        /// <summary>Where the driver looks for the file.</summary>
        public string Path { get; }

        /// <summary>"" when the driver takes maps from the file; else why it takes none ("does not exist", ...).</summary>
        public string Problem { get; }

        /// <summary>The offset map items, in the records the driver takes them from.</summary>
        public IReadOnlyList<MapItems> OffsetMaps { get; }

        /// <summary>The gain map items, in the records the driver takes them from.</summary>
        public IReadOnlyList<MapItems> GainMaps { get; }

        private CalibrationFile(string path, string problem, IReadOnlyList<MapItems> offsets = null, IReadOnlyList<MapItems> gains = null)
        {
            Path = path;
            Problem = problem;
            OffsetMaps = offsets ?? new MapItems[0];
            GainMaps = gains ?? new MapItems[0];
        }

        /// <summary>The driver's name for a camera's calibration file.</summary>
        public static string FileName(uint cameraNumber) =>
            cameraNumber < 1000000
                ? $"vemto_tq_{cameraNumber:D8}.dat"
                : $"vemto_{cameraNumber / 100000000:D2}_{cameraNumber / 10000 % 10000:D4}_{cameraNumber % 10000:D4}.dat";

        /// <summary>The calibration file of a camera number, where the driver looks for it now.</summary>
        public static CalibrationFile OfCamera(uint cameraNumber) => Read(PathOf(cameraNumber));

        /// <summary>The full path of a camera's calibration file, as the driver builds it.</summary>
        public static string PathOf(uint cameraNumber)
        {
            string separator = IsWindows ? "\\" : "/";
            return Directory() + separator + FileName(cameraNumber);
        }

        /// <summary>Where the driver looks for calibration files on this platform, in words.</summary>
        public static string SearchOrder => IsWindows
            ? @"the registry value HKEY_LOCAL_MACHINE\Software\ZOR\Halvex CalibrationFileDirectory when that folder exists, " +
              @"else %ZORCOMMON%\CameraFiles, else <Common Documents>\ZOR\CameraFiles when it exists, else the system directory"
            : "$ZORCOMMON/CameraFiles, else /usr/local/share/ZOR/CameraFiles";

        private static bool IsWindows => Environment.OSVersion.Platform == PlatformID.Win32NT;

        // The folder as the driver finds it, anew on every file access.
        private static string Directory()
        {
            string common = Environment.GetEnvironmentVariable("ZORCOMMON");
            if (!IsWindows)
                return string.IsNullOrEmpty(common) ? "/usr/local/share/ZOR/CameraFiles" : common + "/CameraFiles";
            string configured = Registry.Read(@"Software\ZOR\Halvex", "CalibrationFileDirectory");
            if (!string.IsNullOrEmpty(configured) && System.IO.Directory.Exists(configured))
                return configured.EndsWith("\\") ? configured.Substring(0, configured.Length - 1) : configured;
            if (common != null)
                return Append(common, "CameraFiles");
            string system = Append(Environment.GetEnvironmentVariable("SystemRoot") ?? @"C:\Windows", "System32");
            string documents = Registry.Read(@"SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders", "Common Documents");
            if (documents == null)
                return system;
            string folder = Append(documents, @"ZOR\CameraFiles");
            return System.IO.Directory.Exists(folder) ? folder : system;
        }

        private static string Append(string folder, string tail) => folder.EndsWith("\\") ? folder + tail : folder + "\\" + tail;

        /// <summary>Reads the record headers of the file at path.</summary>
        public static CalibrationFile Read(string path)
        {
            if (path == null)
                throw new ArgumentNullException(nameof(path));
            if (NarrowLength(path) > PathLimit)
                return new CalibrationFile(path, $"is a path longer than the {PathLimit} bytes the driver takes");
            try
            {
                using (var file = new FileStream(path, FileMode.Open, FileAccess.Read, FileShare.ReadWrite))
                    return ReadContents(path, file);
            }
            catch (FileNotFoundException)
            {
                return new CalibrationFile(path, "does not exist");
            }
            catch (DirectoryNotFoundException)
            {
                return new CalibrationFile(path, "does not exist");
            }
            catch (Exception error) when (error is IOException || error is UnauthorizedAccessException)
            {
                return new CalibrationFile(path, $"cannot be read ({error.Message})");
            }
        }

        // The bytes of the path as the driver's narrow string (the ANSI code page on Windows, UTF-8 elsewhere).
        private static int NarrowLength(string path)
        {
            IntPtr narrow = Marshal.StringToHGlobalAnsi(path);
            try
            {
                int length = 0;
                while (Marshal.ReadByte(narrow, length) != 0)
                    length++;
                return length;
            }
            finally
            {
                Marshal.FreeHGlobal(narrow);
            }
        }

        private static CalibrationFile ReadContents(string path, FileStream file)
        {
            long size = file.Length;
            var header = new byte[RecordHeaderSize];
            if (ReadAt(file, 0, header, FileHeaderSize) < FileHeaderSize
                || Encoding.ASCII.GetString(header, 0, 7).ToUpperInvariant() != "ZOR-CCF" || header[7] != 0)
                return new CalibrationFile(path, "is not a calibration file (it does not begin with ZOR-CCF)");

            // Item n of a kind comes from the first record of its type with more than n items that lie
            // inside its data: as records are read in order, each one supplies the items beyond the
            // reach of the records before it.
            var offsets = new List<MapItems>();
            var gains = new List<MapItems>();
            int offsetReach = 0, gainReach = 0;
            long position = FileHeaderSize;
            uint? firstType = null;
            while (size - position >= RecordHeaderSize)
            {
                if (ReadAt(file, position, header, RecordHeaderSize) < RecordHeaderSize)
                    break;
                uint type = BitConverter.ToUInt32(header, 0);
                int dataLength = BitConverter.ToInt32(header, 4);
                uint itemCount = BitConverter.ToUInt32(header, 8), itemSize = BitConverter.ToUInt32(header, 12);
                uint bits = BitConverter.ToUInt32(header, 16);
                long dataStart = position + RecordHeaderSize;
                if (dataLength < 0 || dataLength > size - dataStart)
                    break; // the driver cannot step over this record: nothing behind it counts
                if (firstType == null)
                    firstType = type;
                long inside = itemSize == 0 ? itemCount : Math.Min(itemCount, dataLength / itemSize);
                int items = (int)Math.Min(inside, int.MaxValue);
                if (type == OffsetRecord && items > offsetReach)
                {
                    offsets.Add(new MapItems(offsetReach, items, itemSize, bits));
                    offsetReach = items;
                }
                else if (type == GainRecord && items > gainReach)
                {
                    gains.Add(new MapItems(gainReach, items, itemSize, bits));
                    gainReach = items;
                }
                position = dataStart + dataLength;
            }
            // The driver sets up maps only for a file whose first record it can read.
            if (firstType == null || firstType < 1 || firstType > LastValidType)
                return new CalibrationFile(path, "holds no record the driver reads");
            return new CalibrationFile(path, "", offsets, gains);
        }

        private static int ReadAt(FileStream file, long position, byte[] buffer, int count)
        {
            file.Position = position;
            int done = 0;
            while (done < count)
            {
                int got = file.Read(buffer, done, count - done);
                if (got == 0)
                    break;
                done += got;
            }
            return done;
        }

        /// <summary>The offset (<see cref="CorrectionFlags.Offset"/>) or gain (<see cref="CorrectionFlags.Gain"/>) map items.</summary>
        public IReadOnlyList<MapItems> Items(CorrectionFlags kind) => kind == CorrectionFlags.Offset ? OffsetMaps : GainMaps;

        /// <summary>
        /// "" when the file gives the driver map item index of kind whole for a sensor of pixels
        /// pixels; else what is wrong, such as "holds no gain map 5".
        /// </summary>
        public string MapProblem(CorrectionFlags kind, uint index, long pixels)
        {
            if (Problem.Length > 0)
                return Problem;
            string name = kind == CorrectionFlags.Offset ? "offset" : "gain";
            MapItems found = Items(kind).FirstOrDefault(items => items.First <= index && index < items.Stop);
            if (found == null)
                return $"holds no {name} map {index}";
            long mapBytes = pixels * (kind == CorrectionFlags.Offset ? 1 : 2);
            long filled = found.BytesFilled(mapBytes);
            if (filled == mapBytes)
                return "";
            if (found.Unexpanded)
                return $"holds {name} map {index} packed in {found.BitsPerValue} bits, a form the driver cannot expand";
            return $"holds {name} map {index} for another sensor: it fills {filled} of the {mapBytes} bytes of this sensor's map";
        }

        /// <summary>What the file holds in words, such as "offset maps 0-1 and no gain map".</summary>
        public string Describe() =>
            Problem.Length > 0 ? "no maps" : DescribeItems("offset", OffsetMaps) + " and " + DescribeItems("gain", GainMaps);

        private static string DescribeItems(string name, IReadOnlyList<MapItems> items)
        {
            var spans = new List<int[]>();
            foreach (MapItems each in items)
            {
                // Records supply ascending, adjoining spans: join them.
                if (spans.Count > 0 && spans[spans.Count - 1][1] == each.First)
                    spans[spans.Count - 1][1] = each.Stop;
                else
                    spans.Add(new[] { each.First, each.Stop });
            }
            if (spans.Count == 0)
                return $"no {name} map";
            if (spans.Count == 1 && spans[0][0] == 0 && spans[0][1] == 1)
                return $"{name} map 0";
            return $"{name} maps " + string.Join(", ", spans.Select(s => s[1] == s[0] + 1 ? $"{s[0]}" : $"{s[0]}-{s[1] - 1}"));
        }

        /// <summary>The few registry values the driver's search reads on Windows (the 64-bit view, as the driver sees it).</summary>
        private static class Registry
        {
            private static readonly IntPtr LocalMachine = new IntPtr(unchecked((int)0x80000002));
            private const uint StringsOnly = 0x2, View64 = 0x10000; // RRF_RT_REG_SZ, RRF_SUBKEY_WOW6464KEY

            [DllImport("advapi32.dll", CharSet = CharSet.Unicode, ExactSpelling = true)]
            private static extern int RegGetValueW(IntPtr key, string subKey, string value, uint flags, IntPtr type,
                                                   StringBuilder data, ref uint bytes);

            internal static string Read(string key, string value)
            {
                var data = new StringBuilder(1024);
                uint bytes = (uint)data.Capacity * 2;
                return RegGetValueW(LocalMachine, key, value, StringsOnly | View64, IntPtr.Zero, data, ref bytes) == 0
                    ? data.ToString() : null;
            }
        }
    }
}
