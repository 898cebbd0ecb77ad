using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;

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
            // A name no other program can guess and prepare (a link to elsewhere) before the run.
            Root = Path.Combine(Path.GetTempPath(), "kvcore-dotnet-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(CameraFiles);
            // The driver reads these when it builds a path; Mono passes them on to the C environment.
            Environment.SetEnvironmentVariable("ZORCOMMON", Path.Combine(Root, "common"));
            // The driver's trace, read at its first call: what it was asked shows what the assembly did.
            Environment.SetEnvironmentVariable("KVCORE_TRACE", Path.Combine(Root, "driver-trace.txt"));
        }

        /// <summary>The driver's trace so far: one line per export call, with its arguments.</summary>
        public string Trace()
        {
            using (var file = new FileStream(Path.Combine(Root, "driver-trace.txt"), FileMode.Open, FileAccess.Read, FileShare.ReadWrite))
            using (var reader = new StreamReader(file))
                return reader.ReadToEnd();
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

        /// <summary>Writes a calibration file of the maps into the folder the driver reads.</summary>
        public string WriteCalibration(uint cameraNumber, IList<byte[]> offsets, IList<ushort[]> gains) =>
            CalibrationWriter.Write(CameraFiles, cameraNumber, offsets, gains);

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
