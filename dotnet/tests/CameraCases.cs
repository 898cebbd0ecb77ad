using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Threading;

namespace Torvik.Kvcore.Tests
{
    /// <summary>Discovery, the camera session, refusals that change nothing, the lifetime of a camera and the lock rule.</summary>
    internal static class CameraCases
    {
        public static IEnumerable<Case> All(Fixture fx)
        {
            yield return new Case("the descriptor crosses the boundary as the header lays it out", () =>
            {
                Expect.Equal(180, Marshal.SizeOf(typeof(KvCameraDescriptor)), "descriptor size");
                foreach (var field in new[] { ("CameraKey", 8), ("GrabberTag", 32), ("FirmwareVersion", 44), ("Class1Flag", 48), ("PortIdentifier", 52) })
                    Expect.Equal(field.Item2, (int)Marshal.OffsetOf(typeof(KvCameraDescriptor), field.Item1), field.Item1 + " offset");
            });

            yield return new Case("the 19 exports are declared once, each bound to the driver by its name", () =>
            {
                var exports = typeof(KvCameraDescriptor).Assembly.GetTypes()
                    .SelectMany(type => type.GetMethods(BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public))
                    .Where(method => method.GetCustomAttributes(typeof(DllImportAttribute), false)
                        .Cast<DllImportAttribute>().Any(import => import.Value == "Kvcore"))
                    .ToList();
                Expect.Equal(19, exports.Count, "declared exports");
                Expect.Equal(19, exports.Select(method => method.Name).Distinct().Count(), "distinct exports");
                foreach (MethodInfo export in exports)
                {
                    Expect.True(export.DeclaringType.Name == "NativeMethods", $"{export.Name} is declared in NativeMethods");
                    Marshal.Prelink(export); // EntryPointNotFoundException for a name the driver does not export
                }
            });

            yield return new Case("the driver's version is the kit's", () =>
                Expect.Equal(new Version(1, 4), Driver.Version, "version"));

            yield return new Case("discovery finds the simulated class-2 and class-1 cameras", () =>
            {
                var found = fx.Discover();
                var expected = new[] { (class_: 2u, width: 2320u, height: 1728u), (class_: 1u, width: 1280u, height: 1024u) };
                for (int i = 0; i < 2; i++)
                {
                    Expect.Equal(expected[i].class_, found[i].SensorClass, $"camera {i} class");
                    Expect.Equal(expected[i].width, found[i].Width, $"camera {i} width");
                    Expect.Equal(expected[i].height, found[i].Height, $"camera {i} height");
                    Expect.Equal(found[i].SensorClass == 1, found[i].Class1Flag, $"camera {i} class-1 flag");
                    Expect.Equal($"Simulated port {i}", found[i].PortIdentifier, $"camera {i} port identifier");
                }
                Expect.True(found[0].Key != found[1].Key, "keys differ");
            });

            yield return new Case("discovery of a folder without serial libraries finds nothing, of one named in UTF-8 its cameras; a NUL is refused", () =>
            {
                Expect.Equal(0, Driver.Discover(fx.ConfigDir).Count, "cameras in an empty folder");
                string named = Path.Combine(fx.ConfigDir, "kämera µ");
                Directory.CreateDirectory(named);
                File.Copy(Path.Combine(fx.BinDir, "libclsersim.so"), Path.Combine(named, "libclsersim.so"));
                Expect.Equal(2, Driver.Discover(named).Count, "cameras in a folder whose name is not ASCII");
                Expect.Throws<ArgumentException>(() => Driver.Discover(fx.BinDir + "\0x"), "NUL");
            });

            yield return new Case("an unknown key is refused by name", () =>
            {
                fx.Discover();
                Expect.Throws<NotFoundException>(() => new Camera(4242).Dispose(), "KvOpenCamera", "KV_ERROR_NOT_FOUND", "camera key 4242");
            });

            yield return new Case("the preferred baud rate round-trips; a code without a rate is refused", () =>
            {
                Driver.BaudRate = BaudRate.B115200;
                Expect.Equal(BaudRate.B115200, Driver.BaudRate, "baud rate");
                Expect.Throws<InvalidValueException>(() => Driver.BaudRate = (BaudRate)256, "BaudRate=256 refused");
                Expect.Equal(BaudRate.B115200, Driver.BaudRate, "baud rate after the refusal");
                Driver.BaudRate = BaudRate.None;
            });

            foreach (int index in new[] { 0, 1 })
            {
                string which = index == 0 ? "class 2" : "class 1";
                foreach (Case each in SessionCases(fx, index, which))
                    yield return each;
            }

            yield return new Case("a value the camera cannot give names the parameter", () =>
            {
                // The class-1 camera's overlap row cannot be computed for its default exposure and period.
                using (var cam = new Camera(fx.Discover()[1]))
                    Expect.Throws<NotAvailableException>(() => _ = cam.OverlapRow, "KvGetParameter", "KV_ERROR_NOT_AVAILABLE",
                                                         "OverlapRow cannot be given for this camera");
            });

            yield return new Case("a disposed camera refuses every call; disposing again does nothing", () =>
            {
                var cam = new Camera(fx.Discover()[1]);
                cam.Dispose();
                cam.Dispose();
                Expect.True(cam.IsDisposed, "IsDisposed");
                var calls = new Action[]
                {
                    () => cam.Get("Exposure"), () => cam.Set(Parameter.Gain, 1), () => cam.Range("Period"), () => _ = cam.RowMask,
                    () => cam.Info("width"), () => cam.SendCommand("stop"), () => _ = cam.Status, () => cam.ReadEeprom(),
                    () => cam.WriteEeprom(new byte[8]),
                };
                foreach (Action call in calls)
                    Expect.Throws<ObjectDisposedException>(call, "is disposed");
            });

            yield return new Case("a forgotten camera is closed when finalised and its configuration file written; so is a forgotten correction", () =>
            {
                var found = fx.Discover();
                var listener = new Recorder();
                Trace.Listeners.Add(listener);
                try
                {
                    Forget(found[1], 777);
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
                finally
                {
                    Trace.Listeners.Remove(listener);
                }
                Expect.True(listener.Text.Contains($"Torvik.Kvcore.Camera with key {found[1].Key} was never disposed"), $"the warning, not \"{listener.Text}\"");
                Expect.True(listener.Text.Contains("Torvik.Kvcore.Correction of camera 999999998 was never disposed"), $"the correction's warning, not \"{listener.Text}\"");
                string trace = fx.Trace();
                var opened = System.Text.RegularExpressions.Regex.Matches(trace, @"KvImageOpen\(cameraNumber=999999998, sensorVariant=1, image=(0x[0-9a-f]+)\) -> 0");
                Expect.True(opened.Count > 0, "the forgotten correction's KvImageOpen in the driver's trace");
                string image = opened[opened.Count - 1].Groups[1].Value;
                Expect.True(trace.Contains($"KvImageClose(image={image}) -> 0"), $"KvImageClose of {image} in the driver's trace");
                Expect.True(Directory.GetFiles(fx.ConfigDir).Length > 0, "a configuration file was written");
                using (var cam = new Camera(found[1]))
                    Expect.Equal(777u, cam.Exposure, "exposure after the reopen");
            });

            yield return new Case("a camera still open when the program ends is closed and its configuration file written", () =>
            {
                var child = new ProcessStartInfo(Process.GetCurrentProcess().MainModule.FileName,
                                                 $"\"{Assembly.GetEntryAssembly().Location}\" {Runner.LeaveOpen} \"{fx.BinDir}\" 555")
                {
                    UseShellExecute = false,
                };
                using (Process program = Process.Start(child))
                {
                    program.WaitForExit();
                    Expect.Equal(0, program.ExitCode, "exit code of the program that left its camera open");
                }
                using (var cam = new Camera(fx.Discover()[1]))
                    Expect.Equal(555u, cam.Exposure, "exposure after the reopen");
            });

            yield return new Case("camera calls wait for the driver's lock while a correction runs beside them", () =>
            {
                var found = fx.Discover();
                using (var cam = new Camera(found[1]))
                using (var correction = new Correction(999999999, 1))
                {
                    var options = new CorrectionOptions { Flags = CorrectionFlags.None };
                    var raw = new byte[correction.RawLength()];
                    int status = -1;
                    bool corrected = false;
                    var camera = new Thread(() => status = cam.Status);
                    var image = new Thread(() => { correction.Correct(raw, options); corrected = true; });
                    lock (Driver.Lock)
                    {
                        camera.Start();
                        image.Start();
                        Expect.True(image.Join(10000) && corrected, "the correction ran while the lock was held");
                        Expect.True(camera.IsAlive && status == -1, "the camera call waited for the lock");
                    }
                    Expect.True(camera.Join(10000), "the camera call ran once the lock was free");
                    Expect.True(status == 0 || status == 1, "status is bit 0");
                }
            });

            yield return new Case("camera calls from several threads at once run one after another", () =>
            {
                var found = fx.Discover();
                using (var cam = new Camera(found[0]))
                {
                    var errors = new List<Exception>();
                    var threads = Enumerable.Range(0, 4).Select(t => new Thread(() =>
                    {
                        try
                        {
                            for (uint i = 0; i < 10; i++)
                            {
                                lock (Driver.Lock) // the set and the get as one step of this thread
                                {
                                    cam.Gain = (uint)((t + i) % 4);
                                    Expect.Equal((uint)((t + i) % 4), cam.Gain, "gain read back");
                                }
                                _ = cam.Range("Exposure");
                            }
                        }
                        catch (Exception error)
                        {
                            lock (errors)
                                errors.Add(error);
                        }
                    })).ToList();
                    threads.ForEach(t => t.Start());
                    threads.ForEach(t => t.Join());
                    Expect.Equal(0, errors.Count, "errors: " + string.Join("; ", errors.Select(e => e.Message)));
                }
            });
        }

        private static IEnumerable<Case> SessionCases(Fixture fx, int index, string which)
        {
            Func<Camera> Open = () => new Camera(fx.Discover()[index]);

            yield return new Case($"{which}: parameters by name and by id, in any case", () =>
            {
                using (var cam = Open())
                {
                    cam.Set("exposure", 1234);
                    Expect.Equal(1234u, cam.Exposure, "Exposure");
                    Expect.Equal(1234u, cam.Get(Parameter.Exposure), "Exposure by id");
                    cam.Gain = 2;
                    Expect.Equal(2u, cam.Get("GAIN"), "Gain by name");
                    ParameterRange range = cam.Range("Exposure");
                    Expect.Equal(1u, range.Minimum, "Exposure minimum");
                    Expect.Equal(cam.Period - 1, range.Maximum, "Exposure maximum follows Period");
                    Expect.Throws<ArgumentException>(() => cam.Get("Exposre"), "unknown parameter \"Exposre\"", "PostTriggerFrame");
                    Expect.Throws<ArgumentOutOfRangeException>(() => cam.Get((Parameter)16), "not a parameter");
                }
            });

            yield return new Case($"{which}: a value out of range is refused with the parameter and its range; the setting stays", () =>
            {
                using (var cam = Open())
                {
                    cam.Exposure = 100;
                    uint period = cam.Period;
                    var error = Expect.Throws<InvalidValueException>(() => cam.Exposure = period,
                        $"Exposure={period} refused: the value must lie in 1..{period - 1} now", "KvSetParameter", "KV_ERROR_INVALID_VALUE");
                    Expect.Equal(KvStatus.InvalidValue, error.Status, "status");
                    Expect.Equal(100u, cam.Exposure, "Exposure after the refusal");
                    Expect.Throws<InvalidValueException>(() => cam.Set("Gain", 4), "Gain=4 refused: the value must lie in 0..3 now");
                }
            });

            yield return new Case($"{which}: a read-only parameter is refused as such", () =>
            {
                using (var cam = Open())
                {
                    foreach (string name in new[] { "OverlapRow", "ModeIndex", "ModeGroup" })
                        Expect.Throws<InvalidIdException>(() => cam.Set(name, 1), $"{name}=1 refused: it is read only");
                    Expect.Throws<ArgumentException>(() => cam.Set("RowMask", 1), "Camera.RowMask");
                }
            });

            yield return new Case($"{which}: the row mask round-trips one entry per row", () =>
            {
                using (var cam = Open())
                {
                    bool[] mask = Enumerable.Range(0, cam.Height).Select(row => row % 3 == 0).ToArray();
                    cam.RowMask = mask;
                    Expect.True(cam.RowMask.SequenceEqual(mask), "the mask read back");
                    Expect.Throws<ArgumentException>(() => cam.RowMask = new bool[cam.Height - 1], $"{cam.Height} entries");
                    Expect.True(cam.RowMask.SequenceEqual(mask), "the mask after the refusal");
                }
            });

            yield return new Case($"{which}: information by name, by id and all at once", () =>
            {
                var d = fx.Discover()[index];
                using (var cam = new Camera(d))
                {
                    Expect.Equal((int)d.Width, cam.Info("width"), "width");
                    Expect.Equal((int)d.CameraNumber, cam.Info(InfoItem.CameraNumber), "camera number");
                    Expect.Equal(d.ReferenceColumns, cam.Info("Reference-Columns"), "reference columns");
                    var all = cam.Info();
                    Expect.Equal(15, all.Count, "items");
                    Expect.Equal((int)d.Height, all["height"], "height in the table");
                    Expect.Throws<ArgumentException>(() => cam.Info("colour"), "unknown information item");
                }
            });

            yield return new Case($"{which}: commands and the status", () =>
            {
                using (var cam = Open())
                {
                    foreach (string command in new[] { "start", "trigger", "STOP", "reset" })
                    {
                        cam.SendCommand(command);
                        Expect.True(cam.Status == 0 || cam.Status == 1, $"status after {command}");
                    }
                    cam.SendCommand(Command.Stop);
                    Expect.Throws<ArgumentException>(() => cam.SendCommand("pause"), "unknown command \"pause\"");
                }
            });

            yield return new Case($"{which}: the information block reads 504 bytes and writes back only with its signature", () =>
            {
                using (var cam = Open())
                {
                    byte[] block = cam.ReadEeprom();
                    Expect.Equal(504, block.Length, "bytes read");
                    Expect.Equal("VINF", System.Text.Encoding.ASCII.GetString(block, 2, 4), "signature");
                    cam.WriteEeprom(block);
                    Expect.Bytes(block, cam.ReadEeprom(), "the block written back");
                    byte[] unsigned = (byte[])block.Clone();
                    unsigned[3] = (byte)'X';
                    Expect.Throws<ArgumentException>(() => cam.WriteEeprom(unsigned), "no signature", "nothing was sent");
                    byte[] unterminated = (byte[])block.Clone();
                    unterminated[6] = (byte)'X';
                    Expect.Throws<ArgumentException>(() => cam.WriteEeprom(unterminated), "no signature", "nothing was sent");
                    Expect.Throws<ArgumentException>(() => cam.WriteEeprom(new byte[513]), "512 bytes, not 513", "nothing was sent");
                    Expect.Bytes(block, cam.ReadEeprom(), "the block after the refusals");
                    byte[] lower = (byte[])block.Clone();
                    System.Text.Encoding.ASCII.GetBytes("vinf").CopyTo(lower, 2);
                    cam.WriteEeprom(lower);
                    Expect.Equal("vinf", System.Text.Encoding.ASCII.GetString(cam.ReadEeprom(), 2, 4), "the signature in any case");
                    cam.WriteEeprom(block);
                }
            });
        }

        // In a thread of its own, so that no reference to the objects stays in the caller's frame.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void Forget(CameraDescriptor camera, uint exposure)
        {
            var thread = new Thread(() =>
            {
                new Camera(camera).Exposure = exposure;
                new Correction(999999998, 1).Correct(new byte[1280 * 1024], new CorrectionOptions { Flags = CorrectionFlags.None });
            });
            thread.Start();
            thread.Join();
        }

        private sealed class Recorder : TraceListener
        {
            private readonly System.Text.StringBuilder text = new System.Text.StringBuilder();
            public string Text { get { lock (text) return text.ToString(); } }
            public override void Write(string message) { lock (text) text.Append(message); }
            public override void WriteLine(string message) { lock (text) text.AppendLine(message); }
        }
    }
}
