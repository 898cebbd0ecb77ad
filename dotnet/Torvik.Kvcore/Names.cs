using System;
using System.Collections.Generic;
using System.Linq;

namespace Torvik.Kvcore
{
    /// <summary>The names kvtool and the configuration file give the driver's numbers, looked up in any case.</summary>
    public static class Names
    {
        private static readonly string[] ParameterNames =
        {
            "Exposure", "Period", "Gain", "RecordMode", "SyncInCfg", "ROI-Y0", "ROI-Y1", "ROIMode", "RowMask",
            "ExpMode", "PixGain", "OverlapRow", "ModeIndex", "ModeGroup", "TriggerInCfg", "PostTriggerFrame",
        };

        private static readonly string[] InfoNames =
        {
            "camera-key", "sensor-class", "model-code", "camera-number", "config-code", "grabber-tag", "width",
            "height", "firmware-version", "calibration-file", "row-mask-support", "sensor-variant", "reserved",
            "reference-columns", "class1-flag",
        };

        private static readonly string[] CommandNames = { "start", "stop", "trigger", "reset" };

        /// <summary>The name of a parameter, such as "ROI-Y0".</summary>
        public static string Of(Parameter parameter) => ParameterNames[(int)parameter];

        /// <summary>The name of an information item, such as "camera-number".</summary>
        public static string Of(InfoItem item) => InfoNames[(int)item];

        /// <summary>The name of a command, such as "start".</summary>
        public static string Of(Command command) => CommandNames[(int)command];

        /// <summary>True for the parameters the camera derives from other settings; the driver refuses to set them.</summary>
        public static bool IsReadOnly(Parameter parameter) =>
            parameter == Parameter.OverlapRow || parameter == Parameter.ModeIndex || parameter == Parameter.ModeGroup;

        /// <summary>The parameter of a name; <see cref="ArgumentException"/> naming the known ones for another.</summary>
        public static Parameter ParameterOf(string name) => (Parameter)Lookup(ParameterNames, name, "parameter");

        /// <summary>The information item of a name; <see cref="ArgumentException"/> for another.</summary>
        public static InfoItem InfoItemOf(string name) => (InfoItem)Lookup(InfoNames, name, "information item");

        /// <summary>The command of a name; <see cref="ArgumentException"/> for another.</summary>
        public static Command CommandOf(string name) => (Command)Lookup(CommandNames, name, "command");

        /// <summary>Every information item with its name, in the order of their numbers.</summary>
        internal static IEnumerable<KeyValuePair<string, InfoItem>> InfoItems =>
            InfoNames.Select((name, index) => new KeyValuePair<string, InfoItem>(name, (InfoItem)index));

        /// <summary>A parameter number the driver knows; ArgumentOutOfRangeException for a cast of another int.</summary>
        internal static Parameter Known(Parameter parameter)
        {
            if ((uint)parameter >= ParameterNames.Length)
                throw new ArgumentOutOfRangeException(nameof(parameter), parameter, "not a parameter of the driver");
            return parameter;
        }

        private static int Lookup(string[] names, string name, string what)
        {
            if (name == null)
                throw new ArgumentNullException(nameof(name));
            for (int i = 0; i < names.Length; i++)
            {
                if (string.Equals(names[i], name, StringComparison.OrdinalIgnoreCase))
                    return i;
            }
            throw new ArgumentException($"unknown {what} \"{name}\"; known: {string.Join(", ", names)}", nameof(name));
        }
    }
}
