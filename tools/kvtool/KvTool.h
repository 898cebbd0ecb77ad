// kvtool: a console program over Kvcore's public API, for users and support.
#ifndef KV_TOOL_H
#define KV_TOOL_H

#include "Kvcore.h"
#include "KvToolJson.h"

#include <cstdint>
#include <string>
#include <vector>

// Exit codes: scripts tell a usage mistake from a failure of the camera or the files.
//   0  done as asked;
//   1  the command line is valid, but the driver, the camera or a file refused or failed
//      (no camera with the key, a value outside the camera's present range, an unreadable file);
//   2  the command line can never succeed as written, whatever camera is attached (unknown
//      subcommand, option or parameter name, a malformed number, a read-only parameter, a
//      baud-rate code that names no single rate, correction flags the driver cannot honour);
//   130 a long run stopped by Ctrl-C (128 + SIGINT, as shells report a program that SIGINT ended;
//      the run says what it kept).
enum KvToolExit { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitInterrupted = 130 };

struct KvToolOptions {
    std::string directory; // serial directory to scan; empty: the machine's
    bool json = false;
    bool yes = false;
    bool help = false;
    int32_t baud = -1;              // baud-rate preference for this run, -1: the driver's default
    std::string trace;              // --trace's file, "" when none
    std::vector<std::string> args;  // the subcommand's own arguments, options removed
    std::vector<std::string> flags; // options the subcommand reads itself ("--window=...")
};

// Prints "kvtool: " and the message to stderr and returns code. Under --json the message goes to
// stdout instead, as {"error": "...", "exitCode": N}, so a script reading the output always gets
// one JSON document.
int KvToolError(int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Chooses the form of KvToolError's messages for the rest of the run.
void KvToolSetJsonErrors(bool json);
// Prints "kvtool: warning: " and the message to stderr (also under --json: stdout keeps one document).
void KvToolWarning(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The status code in words: "KV_ERROR_NOT_FOUND (3): no camera of the last discovery has this key".
std::string KvToolStatusText(KvStatus status);
// Parses a decimal or 0x-hexadecimal unsigned 32-bit number. A sign is refused: no key, camera
// number, parameter value or index of the driver is negative.
bool KvToolParseU32(const std::string& text, uint32_t* value);
bool KvToolParseI32(const std::string& text, int32_t* value);
// Value of "--name=value" or "--name value" among the subcommand's options, or "" when absent.
bool KvToolFlag(const KvToolOptions& options, const char* name, std::string* value);

// The one rule for baud-rate codes, for `kvtool baud CODE` and `--baud CODE` alike: 0 (no
// preference) or exactly one Camera Link rate code (1, 2, 4, ... 128). A mask of several rates
// would be handed to the serial DLL as it is, and a serial DLL sets one rate at a time.
bool KvToolParseBaudCode(const std::string& text, int32_t* code);
// "57600 baud", or "no preference" for 0.
std::string KvToolBaudText(int32_t code);

// Why the driver can find no serial library in `directory`: "no such folder", or a path longer
// than the driver takes; "" when neither is the case.
std::string KvToolSerialFolderProblem(const char* directory);

// Why `block` (length bytes) is not an information block: it must carry "VINF" and a 0 byte
// at byte 2, in any case, as the driver tests it. "" when it does.
std::string KvToolBlockSignatureProblem(const uint8_t* block, size_t length);

// Runs discovery (with progress on a terminal) and returns the number of cameras.
int KvToolDiscover(const KvToolOptions& options, std::vector<KvCameraDescriptor>* cameras);
// Discovery, then KvOpenCamera of the key given as text. Prints the reason on failure.
int KvToolOpen(const KvToolOptions& options, const std::string& keyText, KvCameraHandle* camera);
// KvToolOpen without printing: the camera of `key`, else the exit code and *error says why.
int KvToolOpenKey(const KvToolOptions& options, uint32_t key, KvCameraHandle* camera, std::string* error);

// Closes the camera when a subcommand returns, whatever path it takes; closing rewrites the
// camera's configuration file.
struct KvToolCamera {
    KvCameraHandle handle = nullptr;
    KvToolCamera() = default;
    KvToolCamera(const KvToolCamera&) = delete;
    KvToolCamera& operator=(const KvToolCamera&) = delete;
    ~KvToolCamera();
};
// The camera's row count (information item height), 0 when it cannot be read.
uint32_t KvToolCameraHeight(KvCameraHandle camera);

// Sets RowMask from a buffer of the camera's height bytes: the driver takes the buffer's 64-bit
// address as two 32-bit halves.
KvStatus KvToolSetRowMask(KvCameraHandle camera, const uint8_t* mask);

// RowMask as row ranges "0-99,200-299" ("none" for an empty mask); parsing fills height bytes
// and refuses rows at or beyond height, and ranges given backwards.
std::string KvToolDescribeRowMask(const uint8_t* mask, uint32_t height);
bool KvToolParseRowMask(const std::string& text, uint8_t* mask, uint32_t height);

// One parameter as `kvtool get` and the local server show it. mask: room for height bytes, for
// RowMask, which is shown as row ranges.
struct KvToolParameterReading {
    KvStatus status = KV_SUCCESS;
    uint32_t value = 0, minimum = 0, maximum = 0;
    bool outside = false; // read, and outside its present range
    std::string shown;    // the value as text
};
KvToolParameterReading KvToolReadParameter(KvCameraHandle camera, uint32_t id, uint32_t height, uint8_t* mask);

// The camera's information items, as kvtool info and the local server show them: the number, or
// null with the driver's status when it gave none.
struct KvToolInfoReading {
    int32_t item;
    KvStatus status;
    KvJson value;
};
std::vector<KvToolInfoReading> KvToolReadInfo(KvCameraHandle camera);

// What `kvtool set` and the local server do with a list of assignments on an open camera:
// every assignment checked first (names, numbers, read-only parameters: code 2; row masks and the
// present ranges: code 1), then applied in order. code 0 and the values set, or the code and why,
// naming what was applied before a refusal the checks could not foresee.
struct KvToolSetOutcome {
    int code = kExitOk;
    std::string message;
    KvJson applied; // name: value set, in the order given
};
// One assignment: the parameter's name and its value as given ("5000", "0x10", row ranges).
struct KvToolAssignment {
    std::string name;
    std::string value;
};
KvToolSetOutcome KvToolSetParameters(KvCameraHandle camera, const std::vector<KvToolAssignment>& assignments);
// The checks of KvToolSetParameters that need no camera (code 2 when one fails).
KvToolSetOutcome KvToolCheckAssignments(const std::vector<KvToolAssignment>& assignments);

int KvToolEnum(const KvToolOptions& options);
// A discovered camera under the keys every JSON output of kvtool uses (`cameraKey`, ...).
KvJson KvToolDescriptorJson(const KvCameraDescriptor& camera);
int KvToolInfo(const KvToolOptions& options);
int KvToolGet(const KvToolOptions& options);
int KvToolSet(const KvToolOptions& options);
int KvToolCommand(const KvToolOptions& options);
int KvToolEeprom(const KvToolOptions& options);
int KvToolCorrect(const KvToolOptions& options);
int KvToolBaud(const KvToolOptions& options);
// kvtool doctor as data, for the command line and the server: the --json document and the text
// report, or the exit code and why not.
struct KvToolDoctorReport {
    int code = kExitOk;
    std::string error;
    KvJson document;
    std::string text;
};
KvToolDoctorReport KvToolExamineSerialLibraries(const KvToolOptions& options);
int KvToolDoctor(const KvToolOptions& options);
int KvToolServe(const KvToolOptions& options);
// kvtool selftest as data, for the command line and the server: the --json document of the
// checks (null when the camera could not be opened), code 0 when every check passed, else the
// exit code and *error, the first failed check or why the camera did not open.
struct KvToolSelftestReport {
    int code = kExitOk;
    std::string error;
    KvJson document;
};
KvToolSelftestReport KvToolRunSelftest(const KvToolOptions& options, uint32_t key);
int KvToolSelftest(const KvToolOptions& options);
int KvToolSequence(const KvToolOptions& options);
int KvToolGenicam(const KvToolOptions& options);
int KvToolWatch(const KvToolOptions& options);

#endif
