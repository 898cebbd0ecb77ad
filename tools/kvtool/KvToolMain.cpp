// kvtool's command line: global options, the subcommand table and the help texts.
#include "KvTool.h"

#include <cstdio>
#include <cstring>

namespace {

struct Subcommand {
    const char* name;
    int (*run)(const KvToolOptions&);
    const char* usage;
    const char* help;
};

const Subcommand kSubcommands[] = {
    {"enum", KvToolEnum, "kvtool enum [--dir DIR] [--json]",
     "Discovers the cameras on every port of every Camera Link serial DLL and lists them."},
    {"info", KvToolInfo, "kvtool info KEY [--json]", "Shows the information items of the camera with key KEY."},
    {"get", KvToolGet, "kvtool get KEY [NAME...] [--json]",
     "Shows parameters (all when no NAME is given) with their present ranges.\n"
     "Names: Exposure Period Gain RecordMode SyncInCfg ROI-Y0 ROI-Y1 ROIMode RowMask ExpMode\n"
     "       PixGain OverlapRow ModeIndex ModeGroup TriggerInCfg PostTriggerFrame"},
    {"set", KvToolSet, "kvtool set KEY NAME=VALUE...",
     "Sets parameters in the order given. RowMask takes row ranges: RowMask=0-99,200-299."},
    {"cmd", KvToolCommand, "kvtool cmd KEY start|stop|trigger|reset", "Sends a command to the camera."},
    {"eeprom", KvToolEeprom, "kvtool eeprom KEY read FILE | write FILE --yes",
     "Reads the camera's 512-byte information block into FILE, or programs FILE into its EEPROM."},
    {"correct", KvToolCorrect,
     "kvtool correct CAMERA VARIANT RAW OUT.png [--flags offset,gain,repair|N] [--window L,T,W,H]\n"
     "       [--offset-index N] [--gain-index N] [--repair-row N] [--lower-rows-offset N]",
     "Corrects a raw 8-bit frame file with the calibration file of camera number CAMERA and writes\n"
     "the result as a PNG file. The window defaults to the whole sensor of the variant."},
    {"baud", KvToolBaud, "kvtool baud [CODE]",
     "Shows the preferred baud-rate code, or checks CODE. The preference applies to one run:\n"
     "give it to other subcommands as --baud CODE."},
    {"doctor", KvToolDoctor, "kvtool doctor [--dir DIR] [--json]",
     "Explains the serial directory and every serial library in it: its kind, whether it loads, its\n"
     "entry points, manufacturer, version and ports, and whether the driver excludes it."},
};

void PrintUsage(FILE* out)
{
    std::fprintf(out, "kvtool: the Torvik camera kit's command-line tool\n\nUsage:\n");
    for (const Subcommand& s : kSubcommands)
        std::fprintf(out, "  %s\n", s.usage);
    std::fprintf(out,
                 "\nOptions for every subcommand:\n"
                 "  --dir DIR    scan DIR for Camera Link serial DLLs instead of the machine's serial directory\n"
                 "  --baud CODE  baud-rate code tried first (1=9600 ... 16=115200 ... 128=921600, 0=none)\n"
                 "  --json       machine-readable output where it helps\n"
                 "  --help       help on a subcommand: kvtool SUBCOMMAND --help\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : kExitOk;
    }
    const Subcommand* subcommand = nullptr;
    for (const Subcommand& s : kSubcommands)
        if (std::strcmp(argv[1], s.name) == 0)
            subcommand = &s;
    if (subcommand == nullptr)
        return KvToolError(kExitUsage, "unknown subcommand '%s' (kvtool --help lists them)", argv[1]);

    KvToolOptions options;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--yes") {
            options.yes = true;
        } else if (arg == "--dir" || arg == "--baud") {
            if (i + 1 >= argc)
                return KvToolError(kExitUsage, "%s needs a value", arg.c_str());
            std::string value = argv[++i];
            if (arg == "--dir")
                options.directory = value;
            else if (!KvToolParseI32(value, &options.baud))
                return KvToolError(kExitUsage, "--baud needs a number, not '%s'", value.c_str());
        } else if (arg.rfind("--", 0) == 0) {
            // Subcommand options take "--name=value" or "--name value".
            if (arg.find('=') == std::string::npos && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                arg += "=" + std::string(argv[++i]);
            options.flags.push_back(arg);
        } else {
            options.args.push_back(arg);
        }
    }
    if (options.help) {
        std::printf("Usage: %s\n\n%s\n", subcommand->usage, subcommand->help);
        return kExitOk;
    }
    if (options.baud >= 0) {
        KvStatus status = KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, options.baud);
        if (status != KV_SUCCESS)
            return KvToolError(kExitUsage, "baud-rate code %d refused: %s", options.baud,
                               KvToolStatusText(status).c_str());
    }
    return subcommand->run(options);
}
