using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;

namespace Torvik.Kvcore.Tests
{
    /// <summary>One case of the table: a name and what it checks.</summary>
    internal sealed class Case
    {
        public string Name { get; }
        public Action Run { get; }

        public Case(string name, Action run)
        {
            Name = name;
            Run = run;
        }
    }

    /// <summary>A failed expectation, with what was expected.</summary>
    internal sealed class Failure : Exception
    {
        public Failure(string message) : base(message) { }
    }

    /// <summary>The assertions the cases share.</summary>
    internal static class Expect
    {
        public static void True(bool condition, string what)
        {
            if (!condition)
                throw new Failure(what);
        }

        public static void Equal<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
                throw new Failure($"{what}: expected {expected}, got {actual}");
        }

        public static void Bytes(byte[] expected, byte[] actual, string what)
        {
            if (expected.Length != actual.Length)
                throw new Failure($"{what}: {actual.Length} bytes instead of {expected.Length}");
            for (int i = 0; i < expected.Length; i++)
            {
                if (expected[i] != actual[i])
                    throw new Failure($"{what}: byte {i} is {actual[i]}, not {expected[i]}");
            }
        }

        /// <summary>The exception of type T that action throws; its message must hold every one of the texts.</summary>
        public static T Throws<T>(Action action, params string[] texts) where T : Exception
        {
            try
            {
                action();
            }
            catch (T error)
            {
                if (error.GetType() != typeof(T) && !(typeof(T) == typeof(ArgumentException) && error is ArgumentException))
                    throw new Failure($"expected {typeof(T).Name}, got {error.GetType().Name}: {error.Message}");
                foreach (string text in texts)
                {
                    if (!error.Message.Contains(text))
                        throw new Failure($"the message \"{error.Message}\" lacks \"{text}\"");
                }
                return error;
            }
            throw new Failure($"expected {typeof(T).Name}, nothing was thrown");
        }
    }

    /// <summary>Runs the table of cases over the simulated camera and prints "N passed, N failed".</summary>
    internal static class Runner
    {
        /// <summary>The option of the child process that ends with a camera still open.</summary>
        public const string LeaveOpen = "--leave-camera-open";

        internal static Camera LeftOpen; // reachable to the end: only the end of the process closes it

        // Opens the class-1 camera, sets its exposure and ends without disposing it.
        private static int LeaveCameraOpen(string binDir, uint exposure)
        {
            LeftOpen = new Camera(Driver.Discover(binDir)[1]) { Exposure = exposure };
            return 0;
        }

        private static int Main(string[] args)
        {
            if (args.Length == 3 && args[0] == LeaveOpen)
                return LeaveCameraOpen(args[1], uint.Parse(args[2]));
            if (args.Length < 1)
            {
                Console.Error.WriteLine("usage: KvcoreTests.exe BIN_DIR [NAME_PART]   (BIN_DIR: libkvcore.so, libclsersim.so, kvcore_correct_frame)");
                return 2;
            }
            using (var fixture = new Fixture(args[0]))
            {
                IEnumerable<Case> cases = CameraCases.All(fixture).Concat(CorrectionCases.All(fixture));
                if (args.Length > 1)
                    cases = cases.Where(c => c.Name.Contains(args[1]));
                int passed = 0, failed = 0;
                foreach (Case each in cases)
                {
                    fixture.BeginCase();
                    var clock = Stopwatch.StartNew();
                    try
                    {
                        each.Run();
                        passed++;
                        Console.WriteLine($"pass  {each.Name} ({clock.ElapsedMilliseconds} ms)");
                    }
                    catch (Exception error)
                    {
                        failed++;
                        Console.WriteLine($"FAIL  {each.Name}: {(error is Failure ? error.Message : error.ToString())}");
                    }
                }
                Console.WriteLine($"{passed} passed, {failed} failed");
                return failed == 0 && passed > 0 ? 0 : 1;
            }
        }
    }
}
