using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Text;

namespace Torvik.Kvcore.Tests
{
    /// <summary>
    /// Folders of the test for everything the driver writes or reads from the environment (the
    /// cameras' configuration files, never the user's; the calibration files), the build's folder of
    /// the driver and the simulated camera, and the C program the corrections are compared with.
    /// Every case starts with a fresh configuration folder, so a camera it opens has its defaults.
    /// </summary>
    internal sealed class Fixture : IDisposable
    {
        public string BinDir { get; }
        public string Root { get; }
        public string CameraFiles => Path.Combine(Root, "common", "CameraFiles");
        public string ConfigDir { get; private set; }
        private int caseNumber;

        public Fixture(string binDir)
        {
            BinDir = Path.GetFullPath(binDir);
            Root = Path.Combine(Path.GetTempPath(), $"kvcore-dotnet-{Process.GetCurrentProcess().Id}");
            Directory.CreateDirectory(CameraFiles);
            // The driver reads these when it builds a path; Mono passes them on to the C environment.
            Environment.SetEnvironmentVariable("ZORCOMMON", Path.Combine(Root, "common"));
        }

        public void BeginCase()
        {
            ConfigDir = Path.Combine(Root, $"config{++caseNumber}");
            Directory.CreateDirectory(ConfigDir);
            Environment.SetEnvironmentVariable("KVCORE_CONFIG_DIR", ConfigDir);
        }

        /// <summary>The two simulated cameras: class 2 on port 0, class 1 on port 1.</summary>
        public IReadOnlyList<CameraDescriptor> Discover()
        {
            IReadOnlyList<CameraDescriptor> found = Driver.Discover(BinDir);
            Expect.Equal(2, found.Count, "simulated cameras found");
            return found;
        }

        /// <summary>
        /// Writes a calibration file in the driver's format: a 16-byte header ("ZOR-CCF", two words),
        /// then records of a 32-byte header (type, data length, item count, item size, bits per value,
        /// 12 reserved bytes) and their items. Offset items are a byte per pixel, gain items 16 bits.
        /// </summary>
        public string WriteCalibration(uint cameraNumber, IList<byte[]> offsets, IList<ushort[]> gains)
        {
            var file = new MemoryStream();
            var writer = new BinaryWriter(file);
            writer.Write(Encoding.ASCII.GetBytes("ZOR-CCF\0"));
            writer.Write(0x00010002u);
            writer.Write(0u);
            if (offsets.Count > 0)
                Record(writer, 1, offsets.Select(map => map).ToList(), 8);
            if (gains.Count > 0)
                Record(writer, 2, gains.Select(map => map.SelectMany(BitConverter.GetBytes).ToArray()).ToList(), 16);
            string path = Path.Combine(CameraFiles, CalibrationFile.FileName(cameraNumber));
            File.WriteAllBytes(path, file.ToArray());
            return path;
        }

        private static void Record(BinaryWriter writer, uint type, List<byte[]> items, uint bits)
        {
            int size = items[0].Length;
            writer.Write(type);
            writer.Write(size * items.Count);
            writer.Write((uint)items.Count);
            writer.Write((uint)size);
            writer.Write(bits);
            writer.Write(Enumerable.Repeat((byte)0xa5, 12).ToArray());
            foreach (byte[] item in items)
                writer.Write(item);
        }

        /// <summary>The same correction through the C API (kvcore_correct_frame), for comparison byte for byte.</summary>
        public byte[] CorrectInC(uint camera, int variant, byte[] raw, CorrectionOptions o, Window w)
        {
            string rawPath = Path.Combine(Root, "raw"), outPath = Path.Combine(Root, "out");
            File.WriteAllBytes(rawPath, raw);
            File.Delete(outPath);
            string arguments = string.Join(" ", camera, variant, (uint)o.Flags, o.OffsetIndex, o.GainIndex, o.RepairRow, w.Left,
                                           w.Top, w.Width, w.Height, o.LowerRowsOffset, rawPath, outPath);
            var start = new ProcessStartInfo(Path.Combine(BinDir, "kvcore_correct_frame"), arguments)
            {
                UseShellExecute = false,
                RedirectStandardError = true,
            };
            using (Process c = Process.Start(start))
            {
                string errors = c.StandardError.ReadToEnd();
                c.WaitForExit();
                Expect.Equal(0, c.ExitCode, $"kvcore_correct_frame {arguments}: {errors}");
            }
            return File.ReadAllBytes(outPath);
        }

        public void Dispose()
        {
            try
            {
                Directory.Delete(Root, true);
            }
            catch (IOException)
            {
                // A folder in the temporary directory: left for the system to clean.
            }
        }
    }
}
