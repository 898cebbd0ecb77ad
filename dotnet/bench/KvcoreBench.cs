using System;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Torvik.Kvcore.Tests
{
    /// <summary>
    /// Full-frame corrections through Torvik.Kvcore against the same call from C.
    /// Usage: KvcoreBench.exe BIN_DIR (the Linux build's bin folder, with libkvcore.so and
    /// kvcore_correct_timing; LD_LIBRARY_PATH must name it).
    /// Three sides correct the same raw frame with the same calibration file: the C program, the
    /// assembly's Correction.Correct into a caller's array, and a bare P/Invoke of the export on
    /// pinned arrays (what any .NET caller pays at least). Each is timed as the fastest of Rounds
    /// rounds of Calls corrections after one warm-up correction that reads the maps; the C program
    /// and this process take turns Repeats times, and in this process the wrapper's rounds and the
    /// bare call's alternate, so that other work on a shared machine disturbs the sides alike. The
    /// wrapper's fixed cost per call is measured the same way on an 8 x 8 window.
    /// </summary>
    internal static unsafe class KvcoreBench
    {
        private const int Rounds = 100, Calls = 10, Repeats = 5;
        private const uint Camera = 4300000;

        [DllImport("libkvcore.so.1", CallingConvention = CallingConvention.Cdecl)]
        private static extern int KvImageCorrectData(IntPtr image, byte* raw, byte* corrected, uint offsetIndex, uint gainIndex,
                                                     uint repairRow, uint left, uint top, uint width, uint height, uint flags,
                                                     int lowerRowsOffset);

        private static int Main(string[] args)
        {
            if (args.Length != 1)
            {
                Console.Error.WriteLine("usage: KvcoreBench.exe BIN_DIR");
                return 2;
            }
            string bin = Path.GetFullPath(args[0]);
            // A name no other program can guess and prepare (a link to elsewhere) before the run.
            string work = Path.Combine(Path.GetTempPath(), "kvcore-dotnet-bench-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(Path.Combine(work, "CameraFiles"));
            Environment.SetEnvironmentVariable("ZORCOMMON", work);
            Environment.SetEnvironmentVariable("KVCORE_CONFIG_DIR", work);
            try
            {
                Console.WriteLine($"{"variant",-8} {"flags",-19} {"C ns",9} {"bare ns",9} {"C# ns",9} {"C fps",7} {"C# fps",7} {"vs C",7} {"vs bare",8}");
                foreach (int variant in new[] { 1, 2, 3 })
                {
                    uint camera = Camera + (uint)variant;
                    byte[] raw = WriteFiles(work, camera, variant);
                    foreach (uint flags in new[] { 3u, 7u })
                    {
                        double c = double.MaxValue, bare = double.MaxValue, wrapper = double.MaxValue;
                        for (int repeat = 0; repeat < Repeats; repeat++)
                        {
                            c = Math.Min(c, TimeC(bin, camera, variant, flags, Path.Combine(work, "raw")));
                            var times = TimeInProcess(camera, variant, (CorrectionFlags)flags, raw, null);
                            bare = Math.Min(bare, times.Item1);
                            wrapper = Math.Min(wrapper, times.Item2);
                        }
                        string name = flags == 3 ? "offset+gain" : "offset+gain+repair";
                        Console.WriteLine($"{variant,-8} {name,-19} {c,9:F0} {bare,9:F0} {wrapper,9:F0} {1e9 / c,7:F0} {1e9 / wrapper,7:F0} " +
                                          $"{100 * (wrapper / c - 1),6:F1}% {100 * (wrapper / bare - 1),7:F1}%");
                    }
                }
                var small = TimeInProcess(Camera + 1, 1, CorrectionFlags.Offset | CorrectionFlags.Gain, new byte[64], new Window(0, 0, 8, 8));
                Console.WriteLine($"fixed cost per call (8 x 8 window): bare P/Invoke {small.Item1:F0} ns, Correction.Correct {small.Item2:F0} ns, " +
                                  $"the wrapper adds {small.Item2 - small.Item1:F0} ns");
                return 0;
            }
            finally
            {
                Directory.Delete(work, true);
            }
        }

        /// <summary>The calibration file of one offset and one gain map, and a raw frame (also written for the C program).</summary>
        private static byte[] WriteFiles(string work, uint camera, int variant)
        {
            var random = new Random(variant);
            long pixels, rawLength;
            using (var geometry = new Correction(camera, variant))
            {
                pixels = geometry.CorrectedLength();
                rawLength = geometry.RawLength();
            }
            var offsets = new byte[pixels];
            var gains = new ushort[pixels];
            for (long i = 0; i < pixels; i++)
            {
                offsets[i] = (byte)random.Next(0, 64);
                gains[i] = (ushort)random.Next(768, 1280);
            }
            CalibrationWriter.Write(Path.Combine(work, "CameraFiles"), camera, new[] { offsets }, new[] { gains });
            var raw = new byte[rawLength];
            random.NextBytes(raw);
            File.WriteAllBytes(Path.Combine(work, "raw"), raw);
            return raw;
        }

        /// <summary>
        /// The fastest round of the bare call and of the wrapper on a fresh object (the C program opens
        /// one per run); their rounds alternate.
        /// </summary>
        private static Tuple<double, double> TimeInProcess(uint camera, int variant, CorrectionFlags flags, byte[] raw, Window? window)
        {
            using (var correction = new Correction(camera, variant))
            {
                var options = new CorrectionOptions { Flags = flags, RepairRow = correction.Height / 2, Window = window };
                Window w = window ?? new Window(0, 0, correction.Width, correction.Height);
                var corrected = new byte[correction.CorrectedLength(window)];
                // The bare call uses the object's own driver handle: one set of maps in the caches, as in the C program.
                var owner = (SafeHandle)typeof(Correction).GetField("handle", BindingFlags.NonPublic | BindingFlags.Instance).GetValue(correction);
                IntPtr image = owner.DangerousGetHandle();
                correction.Correct(raw, corrected, options);
                fixed (byte* r = raw)
                fixed (byte* o = corrected)
                {
                    KvImageCorrectData(image, r, o, 0, 0, options.RepairRow, w.Left, w.Top, w.Width, w.Height, (uint)flags, 0);
                    double bare = double.MaxValue, wrapper = double.MaxValue;
                    var clock = new Stopwatch();
                    for (int round = 0; round < Rounds; round++)
                    {
                        clock.Restart();
                        for (int call = 0; call < Calls; call++)
                            KvImageCorrectData(image, r, o, 0, 0, options.RepairRow, w.Left, w.Top, w.Width, w.Height, (uint)flags, 0);
                        bare = Math.Min(bare, clock.Elapsed.TotalMilliseconds * 1e6 / Calls);
                        clock.Restart();
                        for (int call = 0; call < Calls; call++)
                            correction.Correct(raw, corrected, options);
                        wrapper = Math.Min(wrapper, clock.Elapsed.TotalMilliseconds * 1e6 / Calls);
                    }
                    return Tuple.Create(bare, wrapper);
                }
            }
        }

        private static double TimeC(string bin, uint camera, int variant, uint flags, string rawPath)
        {
            var start = new ProcessStartInfo(Path.Combine(bin, "kvcore_correct_timing"), $"{camera} {variant} {flags} {rawPath} {Rounds} {Calls}")
            {
                UseShellExecute = false,
                RedirectStandardOutput = true,
            };
            using (Process c = Process.Start(start))
            {
                string text = c.StandardOutput.ReadToEnd();
                c.WaitForExit();
                if (c.ExitCode != 0)
                    throw new InvalidOperationException($"kvcore_correct_timing failed ({c.ExitCode})");
                return double.Parse(text.Trim(), System.Globalization.CultureInfo.InvariantCulture);
            }
        }
    }
}
