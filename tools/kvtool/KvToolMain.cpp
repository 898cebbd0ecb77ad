// kvtool's command line: global options, the subcommand table and the help texts.
#include "KvTool.h"
#include "KvToolCorrectionOptions.h"
#include "KvToolPlatform.h"
#include "OsPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

struct Subcommand {
    const char* name;
    int (*run)(const KvToolOptions&);
    const char* usage;
    const char* help;
    const char* ownOptions;       // the "--name" options the subcommand reads itself, space-separated
    const char* ownSwitches = ""; // its "--name" options that take no value, space-separated
};

const Subcommand kSubcommands[] = {
    {"enum", KvToolEnum, "kvtool enum [--dir DIR] [--json]",
     "Discovers the cameras on every port of every Camera Link serial DLL and lists them.", ""},
    {"info", KvToolInfo, "kvtool info KEY [--json]", "Shows the information items of the camera with key KEY.", ""},
    {"get", KvToolGet, "kvtool get KEY [NAME...] [--json]",
     "Shows parameters (all when no NAME is given) with their present ranges.\n"
     "Names: Exposure Period Gain RecordMode SyncInCfg ROI-Y0 ROI-Y1 ROIMode RowMask ExpMode\n"
     "       PixGain OverlapRow ModeIndex ModeGroup TriggerInCfg PostTriggerFrame\n"
     "A value outside its present range is marked \"(outside the present range)\": the camera keeps\n"
     "what its configuration file or an earlier setting gave it; ranges follow other settings\n"
     "(Exposure below Period, Period above the readout time of the rows), so a value can drift out\n"
     "of its range when another parameter changes. The camera runs with the value as shown.",
     ""},
    {"set", KvToolSet, "kvtool set KEY NAME=VALUE...",
     "Sets parameters in the order given. RowMask takes row ranges: RowMask=0-99,200-299.\n"
     "Every assignment is checked before the camera is touched: names, numbers, read-only\n"
     "parameters (exit 2), and each value against its present range unless an earlier assignment\n"
     "of the same command changes that range (exit 1). A value the camera refuses later stops the\n"
     "command; the message names the assignments already applied and those not applied.",
     ""},
    {"genicam", KvToolGenicam, "kvtool genicam xml FILE | get KEY FEATURE... | set KEY FEATURE=VALUE...",
     "The camera as a GenICam application sees it through the CLProtocol library: writes its GenApi\n"
     "XML, or reads and writes features by their GenICam names through the library's register map\n"
     "(ExposureTime in microseconds; TriggerMode=On|Off; commands: AcquisitionStart=1).\n"
     "docs/genicam.md lists the features, their registers and the driver calls behind them.\n"
     "xml refuses a FILE that exists unless --replace is given.",
     "", "replace"},
    {"cmd", KvToolCommand, "kvtool cmd KEY start|stop|trigger|reset", "Sends a command to the camera.", ""},
    {"eeprom", KvToolEeprom, "kvtool eeprom KEY read FILE [--replace] | write FILE --yes",
     "Reads the camera's information block into FILE (the 504 bytes a read hands out; a FILE that\n"
     "exists is refused unless --replace is given), or programs FILE (at most 512 bytes) into its\n"
     "EEPROM.",
     "", "replace"},
    {"correct", KvToolCorrect,
     "kvtool correct CAMERA VARIANT RAW OUT.png [--flags offset,gain,repair|N] [--window L,T,W,H]\n"
     "       [--offset-index N] [--gain-index N] [--repair-row N] [--lower-rows-offset N]\n"
     "       [--allow-missing-maps] [--replace]",
     "Corrects a raw 8-bit frame file with the calibration file of camera number CAMERA and writes\n"
     "the result as a PNG file. The window defaults to the whole sensor of the variant.\n"
     "Sensors: variant 1 1280x1024, variant 2 2320x1728, variant 3 2288x1728.\n"
     "RAW holds the window's rows one after the other, one byte per pixel, no header: each row is\n"
     "WIDTH bytes for variants 1 and 2, and 32 reference bytes followed by WIDTH bytes for variant 3.\n"
     "Flags: offset (1), gain (2, only together with offset), repair (4); default offset,gain.\n"
     "Without a calibration file the frame is written as it came, with a warning that names the\n"
     "file the driver looked for. A calibration file that lacks a map the flags ask for is refused\n"
     "(exit 1), naming the maps it holds: the driver would use an empty map instead, and an empty\n"
     "gain map turns the frame black. --allow-missing-maps corrects with what the file holds, as\n"
     "the driver does. The closing line says which maps were applied.\n"
     "OUT.png is written as OUT.png.part and renamed when complete; an OUT.png that exists is refused\n"
     "unless --replace is given (then only a regular file is replaced), and so is one that is RAW.",
     KV_TOOL_CORRECTION_OPTIONS, KV_TOOL_CORRECTION_SWITCHES " replace"},
    {"sequence", KvToolSequence,
     "kvtool sequence CAMERA VARIANT RAW OUT [--format tiff|bigtiff|raw|png] [--frames FIRST:LAST]\n"
     "       [--threads N] [--png-level N] [--quiet] [the options of correct]",
     "Corrects a recording and writes it out. RAW is one file of raw frames back to back (each in the\n"
     "layout correct takes) or a folder of single-frame raw files, taken in natural name order (img_2\n"
     "before img_10; files that are not one frame are skipped, with a warning). OUT is a TIFF stack\n"
     "(.tif, .tiff) that ImageJ/Fiji and tifffile open as one stack (past 4 GiB one directory and the\n"
     "frames contiguous, as ImageJ writes large stacks), a BigTIFF of one page per frame with\n"
     "--format bigtiff, raw frames back to back (.raw) with the sidecar OUT.json, or a folder of one\n"
     "PNG file per frame (a name without extension); --format overrides the name. PNG files are\n"
     "written fast by default; --png-level 1 to 9 (zlib's level) for smaller files of quiet frames.\n"
     "--frames FIRST:LAST (from 0, both included; FIRST: to the end), --threads N (default: 2, or 1\n"
     "on one processor). The output is written as OUT.part and renamed when complete. An OUT, an\n"
     "OUT.part or a sidecar that exists is refused before any work unless --replace is given (then\n"
     "only a regular file is replaced); one that is the input or lies in the input folder always is.\n"
     "A recording whose last frame is cut short gets its whole frames written and the short one\n"
     "named (exit 1); with --window given, a recording that is not whole frames of it is refused.\n"
     "Ctrl-C stops within a frame and keeps the frames written, complete, as OUT.part (exit 130).\n"
     "Progress on stderr when it is a terminal; a summary line at the end (--quiet: none).\n"
     "The calibration file is looked at, warned about and refused as correct does.",
     KV_TOOL_CORRECTION_OPTIONS " format frames threads png-level", KV_TOOL_CORRECTION_SWITCHES " quiet replace"},
    {"watch", KvToolWatch, "kvtool watch KEY... [--every SECONDS] [--patience SECONDS] [--no-restore] [--json]",
     "Opens the cameras and checks every --every seconds (default 1) that each one is still there: it\n"
     "must send its information block with its own camera number. One line per change, with its\n"
     "time (UTC): present, lost (no answer, or another camera answers on its port), back (the same\n"
     "camera number answers again, on its port or another), restored (closed, discovered and opened\n"
     "again, so the configuration file puts back every setting of the session, those made while it\n"
     "was lost included; the settings read back are listed). --no-restore only says that it is back.\n"
     "--patience SECONDS gives up a camera lost for longer (gave-up; exit 1 when none is left).\n"
     "--json: one JSON object per line. Runs until Ctrl-C (exit 0); the close writes the files.\n"
     "docs/support.md says what a lost camera is and what restoring does and does not do.",
     "every patience", "no-restore"},
    {"baud", KvToolBaud, "kvtool baud [CODE]",
     "Shows the preferred baud-rate code, or checks CODE. The preference applies to one run:\n"
     "give it to other subcommands as --baud CODE. CODE is 0 (no preference) or one rate:\n"
     "1=9600 2=19200 4=38400 8=57600 16=115200 32=230400 64=460800 128=921600. A port that lacks\n"
     "the rate gets the driver's fallback: 57600, 38400, 19200, else 9600 at discovery; 115200\n"
     "first when a camera is opened.",
     ""},
    {"selftest", KvToolSelftest, "kvtool selftest KEY [--json]",
     "Checks the camera with key KEY without changing it: the information block's signature and\n"
     "fields against the information items, registers 2 and 3, every range against the present\n"
     "settings, every writable parameter set to its present value and read back, the status bit,\n"
     "two EEPROM reads compared, and the configuration file written at the close. The EEPROM is\n"
     "only read. One line per check: PASS or FAIL, its name and what was found. Exit 0 when every\n"
     "check passed, 1 when one failed (the first failing check is named).",
     ""},
    {"doctor", KvToolDoctor, "kvtool doctor [--dir DIR] [--json]",
     "Explains the serial directory and every serial library in it: its kind, whether it loads, its\n"
     "entry points, manufacturer, version and ports, and whether the driver excludes it; then\n"
     "probes every port as discovery does and says what each one answered. A simulated camera's\n"
     "configuration message is shown with its DLL.",
     ""},
    {"serve", KvToolServe, "kvtool serve [--dir DIR] [--port N] [--listen ADDRESS] [--files DIR]",
     "Serves the control panel to the browser, and the same control as HTTP/JSON (docs/serve.md).\n"
     "Prints the panel's address with a token made for this run: only requests with it are taken.\n"
     "--port N      the port; 0 (default): any free one\n"
     "--listen ADDR the address to listen on; default 127.0.0.1 (this machine only). Another address\n"
     "              lets other machines in and prints a warning\n"
     "--files DIR   the folder whose files corrections read and write, by name; without it the\n"
     "              server reads and writes no files\n"
     "The server keeps the cameras open between requests; Ctrl-C or POST /api/shutdown closes them\n"
     "(their configuration files written) and ends it.",
     "port listen files"},
};

void PrintUsage(FILE* out)
{
    std::fprintf(out, "kvtool: the Torvik camera kit's command-line tool\n\nUsage:\n");
    for (const Subcommand& s : kSubcommands)
        std::fprintf(out, "  %s\n", s.usage);
    std::fprintf(out,
                 "  kvtool --version\n"
                 "\nOptions for every subcommand:\n"
                 "  --dir DIR    scan DIR for Camera Link serial DLLs instead of the machine's serial directory\n"
                 "  --baud CODE  baud-rate code tried first: 0 (none) or one of 1=9600 ... 16=115200 ... 128=921600\n"
                 "  --json       JSON output, errors included ({\"error\": ..., \"exitCode\": N})\n"
                 "  --trace FILE record the driver's calls and serial traffic in FILE (appended; or stderr);\n"
                 "               a FILE that cannot be written stops the run (exit 1)\n"
                 "  --help, -h   help on a subcommand: kvtool SUBCOMMAND --help\n"
                 "An option that takes a value is given at most once: a repeated one is refused (exit 2).\n"
                 "\nEach run discovers the cameras and opens the one it needs afresh, and closes it at its end.\n"
                 "\nExit codes: 0 done; 1 the driver, the camera or a file refused or failed; 2 the command\n"
                 "line can never succeed as written (unknown name or option, malformed or read-only value).\n");
}

void PrintVersion()
{
    uint16_t major = 0, minor = 0;
    KvGetVersion(&major, &minor);
    std::printf("kvtool %s, %s %u.%u, API version %d\n", KV_TOOL_VERSION, KvToolDriverLibraryName(), major, minor,
                KV_API_VERSION);
}

// True when the subcommand reads "--name" itself.
bool TakesOption(const Subcommand& subcommand, const std::string& name)
{
    std::string own = std::string(" ") + subcommand.ownOptions + " " + subcommand.ownSwitches + " ";
    return own.find(" " + name + " ") != std::string::npos;
}

// True when the subcommand's "--name" takes no value.
bool IsSwitch(const Subcommand& subcommand, const std::string& name)
{
    std::string own = std::string(" ") + subcommand.ownSwitches + " ";
    return own.find(" " + name + " ") != std::string::npos;
}

// One rule for every option that takes a value: it is given once. Taking the first or the last
// of two would correct, export or trace with a value the user may not have meant, silently.
int RefuseRepeated(const std::string& option)
{
    return KvToolError(kExitUsage, "%s is given twice: give each option once; nothing was done", option.c_str());
}

bool IsHelp(const char* arg)
{
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "help") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Errors are JSON from the first one on when the command line asks for JSON anywhere.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--json") == 0)
            KvToolSetJsonErrors(true);
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    if (IsHelp(argv[1])) {
        PrintUsage(stdout);
        return kExitOk;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        PrintVersion();
        return kExitOk;
    }
    const Subcommand* subcommand = nullptr;
    for (const Subcommand& s : kSubcommands)
        if (std::strcmp(argv[1], s.name) == 0)
            subcommand = &s;
    if (subcommand == nullptr)
        return KvToolError(kExitUsage, "unknown subcommand '%s' (kvtool --help lists them)", argv[1]);

    KvToolOptions options;
    std::string traceFile;
    std::set<std::string> seen; // the options with a value given so far
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--yes") {
            options.yes = true;
        } else if (arg == "--dir" || arg == "--baud" || arg == "--trace") {
            if (i + 1 >= argc)
                return KvToolError(kExitUsage, "%s needs a value", arg.c_str());
            std::string value = argv[++i];
            if (!seen.insert(arg.substr(2)).second)
                return RefuseRepeated(arg);
            if (arg == "--dir")
                options.directory = value;
            else if (arg == "--trace")
                traceFile = value;
            else if (!KvToolParseBaudCode(value, &options.baud))
                return KvToolError(kExitUsage,
                                   "--baud takes 0 (no preference) or one rate code (1, 2, 4, ... 128), not '%s'",
                                   value.c_str());
        } else if (arg.rfind("--", 0) == 0) {
            // Subcommand options take "--name=value" or "--name value"; one the subcommand does
            // not read would be ignored silently, so it is refused.
            size_t equals = arg.find('=');
            if (!TakesOption(*subcommand, arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2)))
                return KvToolError(kExitUsage, "unknown option '%s' for %s (kvtool %s --help lists them)", arg.c_str(),
                                   subcommand->name, subcommand->name);
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (!IsSwitch(*subcommand, name) && !seen.insert(name).second)
                return RefuseRepeated("--" + name);
            if (equals == std::string::npos && IsSwitch(*subcommand, arg.substr(2)))
                arg += "=";
            else if (equals == std::string::npos && i + 1 < argc)
                arg += "=" + std::string(argv[++i]);
            options.flags.push_back(arg);
        } else {
            options.args.push_back(arg);
        }
    }
    options.trace = traceFile;
    if (options.help) {
        std::printf("Usage: %s\n\n%s\n", subcommand->usage, subcommand->help);
        return kExitOk;
    }
    // The driver opens the trace quietly and records nothing when it cannot: a trace asked for
    // and not written would be found missing only when support needs it, so the run stops here.
    if (!traceFile.empty() && traceFile != "stderr") {
        FILE* trace = std::fopen(traceFile.c_str(), "ab");
        if (trace == nullptr)
            return KvToolError(kExitFailure, "cannot write the trace to %s: %s; nothing was done", traceFile.c_str(),
                               std::strerror(errno));
        std::fclose(trace);
    }
    // The driver reads KVCORE_TRACE at its first call, which comes after this.
    if (!traceFile.empty() && !OsSetEnvironment("KVCORE_TRACE", traceFile.c_str()))
        return KvToolError(kExitFailure, "cannot set the trace to '%s'", traceFile.c_str());
    if (options.baud >= 0) {
        KvStatus status = KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, options.baud);
        if (status != KV_SUCCESS)
            return KvToolError(kExitFailure, "baud-rate code %d refused: %s", options.baud,
                               KvToolStatusText(status).c_str());
    }
    return subcommand->run(options);
}
