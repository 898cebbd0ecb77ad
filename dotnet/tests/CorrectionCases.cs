using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Threading;

namespace Torvik.Kvcore.Tests
{
    /// <summary>Corrections against the C API's bytes, the maps, the missing-map refusal, refusals before the driver and lifetime.</summary>
    internal static class CorrectionCases
    {
        private const uint Camera = 4300000; // + the sensor variant: one calibration file per variant

        private static readonly (uint width, uint height, uint reference)[] Geometry = { (0, 0, 0), (1280, 1024, 0), (2320, 1728, 0), (2288, 1728, 32) };

        public static IEnumerable<Case> All(Fixture fx)
        {
            // One row per choice the driver is given: every variant, every stage, a window, a second map item.
            var table = new (int variant, CorrectionFlags flags, Window? window, uint offsetIndex, uint repairRow, int lowerRowsOffset)[]
            {
                (1, CorrectionFlags.Offset | CorrectionFlags.Gain, null, 0, 0, 0),
                (2, CorrectionFlags.Offset | CorrectionFlags.Gain | CorrectionFlags.RepairRow, null, 0, 864, 0),
                (3, CorrectionFlags.Offset | CorrectionFlags.Gain, null, 1, 0, 0),
                (3, CorrectionFlags.Offset, new Window(16, 100, 640, 480), 0, 0, 0),
                (2, CorrectionFlags.Offset | CorrectionFlags.Gain | CorrectionFlags.RepairRow, new Window(8, 800, 1024, 128), 1, 810, 3),
                (1, CorrectionFlags.None, new Window(0, 0, 1280, 8), 0, 0, 0),
            };
            foreach (var row in table)
            {
                yield return new Case($"variant {row.variant}, flags {row.flags}, window {row.window?.ToString() ?? "whole"}, offset map {row.offsetIndex}: equal to the C API's bytes", () =>
                {
                    uint camera = WriteMaps(fx, row.variant, 2);
                    byte[] raw = Frame(row.variant, row.window, row.variant * 7);
                    var options = new CorrectionOptions
                    {
                        Flags = row.flags, Window = row.window, OffsetIndex = row.offsetIndex, RepairRow = row.repairRow,
                        LowerRowsOffset = row.lowerRowsOffset,
                    };
                    using (var correction = new Correction(camera, row.variant))
                    {
                        var geometry = Geometry[row.variant];
                        Window whole = new Window(0, 0, geometry.width, geometry.height);
                        byte[] expected = fx.CorrectInC(camera, row.variant, raw, options, row.window ?? whole);
                        Expect.Bytes(expected, correction.Correct(raw, options), "into a new array");
                        var into = new byte[correction.CorrectedLength(row.window)];
                        correction.Correct(raw, into, options);
                        Expect.Bytes(expected, into, "into the caller's array");
                        Expect.Bytes(expected, CorrectNative(correction, raw, options), "between native buffers");
                    }
                });
            }

            yield return new Case("the maps read back as the calibration file holds them", () =>
            {
                uint camera = WriteMaps(fx, 1, 2);
                using (var correction = new Correction(camera, 1))
                {
                    correction.Correct(Frame(1, null, 1)); // the driver has maps once the offset stage ran
                    for (uint item = 0; item < 2; item++)
                    {
                        Expect.Bytes(OffsetMap(1, item), correction.OffsetMap(item), $"offset map {item}");
                        Expect.True(GainMap(1, item).SequenceEqual(correction.GainMap(item)), $"gain map {item}");
                    }
                    Expect.Equal("offset maps 0-1 and gain maps 0-1", correction.Calibration.Describe(), "what the file holds");
                }
            });

            yield return new Case("a correction asking for a map the file lacks is refused, naming the file and what it holds", () =>
            {
                uint camera = Camera + 901;
                string path = fx.WriteCalibration(camera, new[] { OffsetMap(1, 0) }, new ushort[0][]);
                using (var correction = new Correction(camera, 1))
                {
                    byte[] raw = Frame(1, null, 2);
                    var corrected = Enumerable.Repeat((byte)0x5a, (int)correction.CorrectedLength()).ToArray();
                    var error = Expect.Throws<MissingMapException>(() => correction.Correct(raw, corrected),
                        "offset map 0 and gain map 0 asked for", path, "holds no gain map 0", "(it holds offset map 0 and no gain map)", "AllowMissingMaps");
                    Expect.Equal(path, error.Path, "the file of the refusal");
                    Expect.True(corrected.All(b => b == 0x5a), "nothing was written");
                    Expect.Throws<MissingMapException>(() => correction.Correct(raw, new CorrectionOptions { Flags = CorrectionFlags.Offset, OffsetIndex = 1 }), "holds no offset map 1");
                    Expect.Throws<MissingMapException>(() => correction.GainMap(0), "holds no gain map 0");
                    Expect.Equal(CorrectionFlags.Offset, correction.AvailableStages(), "available stages");
                    correction.Correct(raw, corrected, new CorrectionOptions { Flags = CorrectionFlags.Offset });
                    correction.Correct(raw, corrected, new CorrectionOptions { AllowMissingMaps = true });
                    Expect.True(corrected.All(b => b == 0), "the driver's own answer: an empty gain map blackens the frame");
                }
                using (var none = new Correction(Camera + 902, 1))
                {
                    Expect.Throws<MissingMapException>(() => none.Correct(Frame(1, null, 3)), "does not exist", CalibrationFile.SearchOrder);
                    Expect.Equal(CorrectionFlags.None, none.AvailableStages(), "stages without a file");
                    none.Correct(Frame(1, null, 3), new CorrectionOptions { Flags = CorrectionFlags.None });
                }
            });

            yield return new Case("arguments the driver would misread are refused before it is called; nothing is written", () =>
            {
                uint camera = WriteMaps(fx, 1, 1);
                using (var correction = new Correction(camera, 1))
                {
                    byte[] raw = Frame(1, null, 4);
                    var corrected = Enumerable.Repeat((byte)0x5a, (int)correction.CorrectedLength()).ToArray();
                    var refusals = new (Action call, string text)[]
                    {
                        (() => correction.Correct(new byte[raw.Length - 1], corrected), $"raw must hold {raw.Length} bytes"),
                        (() => correction.Correct(new byte[0], corrected), $"raw must hold {raw.Length} bytes for this window, not 0"),
                        (() => correction.Correct(raw, new byte[corrected.Length + 1]), $"corrected must hold {corrected.Length} bytes"),
                        (() => correction.Correct(raw, raw), "must not be raw"),
                        (() => correction.Correct(raw, corrected, new CorrectionOptions { Flags = CorrectionFlags.Gain }), "only together with the offset stage"),
                        (() => correction.Correct(raw, corrected, new CorrectionOptions { Flags = (CorrectionFlags)8 }), "bits the correction does not know"),
                        (() => correction.Correct(null, corrected), "raw"),
                        (() => OverlappingCorrect(correction, raw.Length), "must not overlap"),
                        (() => correction.Correct(new byte[0], new byte[0], new CorrectionOptions { Window = new Window(0, 0, 0, 8) }), "is empty"),
                    };
                    foreach (var refusal in refusals)
                        Expect.Throws<ArgumentException>(refusal.call, refusal.text);
                    Expect.Throws<ArgumentOutOfRangeException>(() => new Correction(camera, 4), "1, 2 or 3");
                    var beyond = new CorrectionOptions { Window = new Window(1000, 0, 400, 8) };
                    Expect.Throws<InvalidArgException>(() => correction.Correct(new byte[400 * 8], new byte[400 * 8], beyond), "KvImageCorrectData", "window (1000, 0, 400, 8)");
                    Expect.True(corrected.All(b => b == 0x5a), "nothing was written");
                }
            });

            yield return new Case("a disposed correction refuses every call; disposing again does nothing", () =>
            {
                var correction = new Correction(Camera + 903, 1);
                correction.Dispose();
                correction.Dispose();
                Expect.True(correction.IsDisposed, "IsDisposed");
                byte[] raw = Frame(1, null, 5);
                var calls = new Action[]
                {
                    () => correction.Correct(raw, new CorrectionOptions { Flags = CorrectionFlags.None }), () => correction.Correct(raw),
                    () => correction.OffsetMap(0, true), () => correction.GainMap(0),
                };
                foreach (Action call in calls)
                    Expect.Throws<ObjectDisposedException>(call, "is disposed");
            });

            yield return new Case("distinct corrections on distinct threads at once give the bytes of one thread", () =>
            {
                uint camera = WriteMaps(fx, 2, 1);
                byte[] raw = Frame(2, null, 6);
                var options = new CorrectionOptions { Flags = CorrectionFlags.Offset | CorrectionFlags.Gain | CorrectionFlags.RepairRow, RepairRow = 100 };
                byte[] expected;
                using (var one = new Correction(camera, 2))
                    expected = one.Correct(raw, options);
                var results = new byte[4][];
                var threads = Enumerable.Range(0, 4).Select(t => new Thread(() =>
                {
                    using (var mine = new Correction(camera, 2))
                    {
                        for (int i = 0; i < 5; i++)
                            results[t] = mine.Correct(raw, options);
                    }
                })).ToList();
                threads.ForEach(t => t.Start());
                threads.ForEach(t => t.Join());
                for (int t = 0; t < 4; t++)
                    Expect.Bytes(expected, results[t], $"thread {t}");
            });

            yield return new Case("one correction shared by threads lets one at a time use its handle", () =>
            {
                uint camera = WriteMaps(fx, 1, 2);
                byte[] raw = Frame(1, null, 7);
                var first = new CorrectionOptions { OffsetIndex = 0 };
                var second = new CorrectionOptions { OffsetIndex = 1, GainIndex = 1 };
                using (var shared = new Correction(camera, 1))
                {
                    byte[] expectedFirst = shared.Correct(raw, first), expectedSecond = shared.Correct(raw, second);
                    var wrong = 0;
                    var threads = Enumerable.Range(0, 4).Select(t => new Thread(() =>
                    {
                        for (int i = 0; i < 10; i++)
                        {
                            bool odd = (t + i) % 2 == 1;
                            byte[] got = shared.Correct(raw, odd ? second : first);
                            if (!got.SequenceEqual(odd ? expectedSecond : expectedFirst))
                                Interlocked.Increment(ref wrong);
                        }
                    })).ToList();
                    threads.ForEach(t => t.Start());
                    threads.ForEach(t => t.Join());
                    Expect.Equal(0, wrong, "frames corrected with another thread's maps");
                }
            });
        }

        private static unsafe byte[] CorrectNative(Correction correction, byte[] raw, CorrectionOptions options)
        {
            long rawLength = raw.Length, outLength = correction.CorrectedLength(options.Window);
            IntPtr r = Marshal.AllocHGlobal((IntPtr)rawLength), o = Marshal.AllocHGlobal((IntPtr)outLength);
            try
            {
                Marshal.Copy(raw, 0, r, raw.Length);
                correction.Correct(r, rawLength, o, outLength, options);
                var result = new byte[outLength];
                Marshal.Copy(o, result, 0, result.Length);
                return result;
            }
            finally
            {
                Marshal.FreeHGlobal(r);
                Marshal.FreeHGlobal(o);
            }
        }

        // The corrected frame would begin inside the raw frame it is made from.
        private static unsafe void OverlappingCorrect(Correction correction, int rawLength)
        {
            var buffer = new byte[rawLength * 2];
            fixed (byte* b = buffer)
                correction.Correct(b, rawLength, b + rawLength / 2, correction.CorrectedLength());
        }

        /// <summary>Writes two deterministic maps of each kind per item count for a variant; the camera number of that file.</summary>
        private static uint WriteMaps(Fixture fx, int variant, int items)
        {
            uint camera = Camera + (uint)variant * 10 + (uint)items;
            fx.WriteCalibration(camera, Enumerable.Range(0, items).Select(i => OffsetMap(variant, (uint)i)).ToList(),
                                Enumerable.Range(0, items).Select(i => GainMap(variant, (uint)i)).ToList());
            return camera;
        }

        private static byte[] OffsetMap(int variant, uint item)
        {
            var random = new Random(100 * variant + (int)item);
            var map = new byte[Geometry[variant].width * Geometry[variant].height];
            for (int i = 0; i < map.Length; i++)
                map[i] = (byte)random.Next(0, 64);
            return map;
        }

        private static ushort[] GainMap(int variant, uint item)
        {
            var random = new Random(200 * variant + (int)item);
            var map = new ushort[Geometry[variant].width * Geometry[variant].height];
            for (int i = 0; i < map.Length; i++)
                map[i] = (ushort)random.Next(768, 1280);
            return map;
        }

        /// <summary>A raw frame of the window: rows of reference columns (16) and random pixels.</summary>
        private static byte[] Frame(int variant, Window? window, int seed)
        {
            var geometry = Geometry[variant];
            uint width = window?.Width ?? geometry.width, height = window?.Height ?? geometry.height;
            uint row = geometry.reference + width;
            var random = new Random(seed);
            var raw = new byte[row * height];
            random.NextBytes(raw);
            for (uint y = 0; y < height; y++)
                for (uint x = 0; x < geometry.reference; x++)
                    raw[y * row + x] = 16;
            return raw;
        }
    }
}
