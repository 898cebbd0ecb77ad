// kvtool: a console program over Kvcore's public API, for users and support.
#ifndef KV_TOOL_H
#define KV_TOOL_H

#include "Kvcore.h"

#include <cstdint>
#include <string>
#include <vector>

// Exit codes: scripts tell a usage mistake from a failure of the camera or the files.
enum KvToolExit { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

struct KvToolOptions {
    std::string directory; // serial directory to scan; empty: the machine's
    bool json = false;
    bool yes = false;
    bool help = false;
    int32_t baud = -1;        // baud-rate preference for this run, -1: the driver's default
    std::vector<std::string> args; // the subcommand's own arguments, options removed
    std::vector<std::string> flags; // options the subcommand reads itself ("--window=...")
};

// Prints "kvtool: " and the message to stderr and returns code.
int KvToolError(int code, const char* format, ...);
// The status code in words: "KV_ERROR_NOT_FOUND (3): no camera of the last discovery has this key".
std::string KvToolStatusText(KvStatus status);
// Parses a decimal or 0x-hexadecimal unsigned 32-bit number; -N is taken modulo 2^32.
bool KvToolParseU32(const std::string& text, uint32_t* value);
bool KvToolParseI32(const std::string& text, int32_t* value);
// Value of "--name=value" or "--name value" among the subcommand's options, or "" when absent.
bool KvToolFlag(const KvToolOptions& options, const char* name, std::string* value);
std::string KvToolJsonString(const std::string& text);

// Runs discovery (with progress on a terminal) and returns the number of cameras.
int KvToolDiscover(const KvToolOptions& options, std::vector<KvCameraDescriptor>* cameras);
// Discovery, then KvOpenCamera of the key given as text. Prints the reason on failure.
int KvToolOpen(const KvToolOptions& options, const std::string& keyText, KvCameraHandle* camera);

int KvToolEnum(const KvToolOptions& options);
int KvToolInfo(const KvToolOptions& options);
int KvToolGet(const KvToolOptions& options);
int KvToolSet(const KvToolOptions& options);
int KvToolCommand(const KvToolOptions& options);
int KvToolEeprom(const KvToolOptions& options);
int KvToolCorrect(const KvToolOptions& options);
int KvToolBaud(const KvToolOptions& options);
int KvToolDoctor(const KvToolOptions& options);

#endif
