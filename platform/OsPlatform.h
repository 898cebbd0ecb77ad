// The platform seam: everything the portable code of the kit asks of the operating system.
// One implementation per platform (win32/ for the shipped Windows binaries, posix/ for Linux),
// chosen by the build; the portable files of this folder (paths, waits) serve both. Nothing
// outside this folder includes a system header of its own for these services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// ---- Path text ---------------------------------------------------------------------------------

#if defined(_WIN32)
constexpr char kOsPathSeparator = '\\';
constexpr const char* kOsLibraryPrefix = ""; // "clserxyz.dll"
constexpr const char* kOsLibrarySuffix = ".dll";
#else
constexpr char kOsPathSeparator = '/';
constexpr const char* kOsLibraryPrefix = "lib"; // "libclserxyz.so", also found without it
constexpr const char* kOsLibrarySuffix = ".so";
#endif

// Paths of the driver's files are at most 259 characters (a 260-byte buffer with its NUL).
constexpr size_t OS_PATH_SIZE = 260;

// Writes directory, one separator and name into out (size bytes with the NUL). A result that
// does not fit is refused (false, out empty): a cut path would name another file.
bool OsJoinPath(char* out, size_t size, const char* directory, const char* name);

// Removes one trailing separator, if any: only the last character is looked at.
void OsRemoveTrailingSeparator(char* directory);

// The file name after the last separator of path, or the folder before it, into out (size bytes).
// False, out empty, when the part does not fit (or, for the folder, path has no separator).
bool OsFileNamePart(const char* path, char* out, size_t size);
bool OsFolderPart(const char* path, char* out, size_t size);

// ---- Libraries ---------------------------------------------------------------------------------

// Loads the library at a full path, never through the library search order; the library's own
// dependencies are looked for beside it first, as its maker installed them. Null when it cannot
// be loaded.
void* OsLoadLibrary(const char* fullPath);

// The address of an exported entry point, or null when the library does not export the name or
// library is null (a null module would search the program itself).
void* OsFindSymbol(void* library, const char* name);

// Releases a library that OsLoadLibrary returned.
void OsFreeLibrary(void* library);

// The file name (without folder) of a loaded library into name (size bytes; false when unknown
// or it does not fit).
bool OsLibraryFileName(void* library, char* name, size_t size);

// The loader's own words for the last OsLoadLibrary that failed on this thread, into text (size
// bytes with the NUL; cut to fit, it is only shown). Empty when the loader gave none.
void OsLastLoadError(char* text, size_t size);

// The version of the module that holds this code (the kit's version): the file version resource
// under Windows, the build's numbers elsewhere. False, outputs untouched, when unreadable.
bool OsReadOwnVersion(uint16_t* major, uint16_t* minor);

// ---- Waiting -----------------------------------------------------------------------------------

// Blocks the calling thread: the fixed pauses a camera needs before it answers.
void OsSleepMilliseconds(uint32_t milliseconds);

// Replaces the pause (tests and fuzzers that must not wait, or that record the waits); null puts
// the real one back. Returns the one replaced.
using OsSleepFunction = void (*)(uint32_t milliseconds);
OsSleepFunction OsReplaceSleep(OsSleepFunction sleep);

enum class OsPumpResult {
    Continue, // the queue is empty now: every pending message was dispatched
    Quit,     // a quit message waits at the head of the queue; it was left there
};

// Dispatches the calling thread's pending window messages. Stops, without removing it, at a
// quit message so that the application's own message loop still sees it.
using OsMessagePump = OsPumpResult (*)();

// The platform's pump: the thread's message queue under Windows; Linux has no queue, so a busy
// wait simply waits (its own bound still ends it).
OsPumpResult OsPumpThreadMessages();

// ---- Files and directories ---------------------------------------------------------------------

// True when the path names an existing file or folder.
bool OsFileExists(const char* path);

// Called once per file (not folder) of a listing, with the name without path.
using OsFileVisitor = void (*)(const char* fileName, void* context);

// Visits the files of `directory` whose names match the serial library patterns of the platform
// ("clser*.dll"; "clser*.so" and "libclser*.so"). Names are visited in the platform's order
// (Linux: sorted, so discovery finds the same cameras in the same order every time). A directory
// whose search pattern would not fit 256 characters is not listed. Returns the files visited.
int OsListSerialLibraries(const char* directory, OsFileVisitor visit, void* context);

// The Camera Link serial directory as the machine's setting names it (Windows: the registry
// value "CLSERIALPATH" of HKEY_LOCAL_MACHINE\Software\cameralink, as stored; Linux: the
// environment variable CLSERIALPATH), written into directory (size bytes) with true; else the
// platform's default (Windows: the system directory; Linux: /usr/local/lib/cameralink) with
// false. A setting that does not fit counts as unset.
bool OsLocateSerialDirectory(char* directory, size_t size);

// For people reading a report: where the serial directory setting lives ("registry
// HKEY_LOCAL_MACHINE\Software\cameralink, value CLSERIALPATH"; "environment variable
// CLSERIALPATH"), what the default is, and the file names a scan looks for.
const char* OsSerialDirectorySettingText();
const char* OsSerialDirectoryDefaultText();
const char* OsSerialLibraryPatternText();

// The folder of the cameras' configuration files: the environment variable KVCORE_CONFIG_DIR
// when set and not empty; else the Windows system directory, or on Linux
// $XDG_CONFIG_HOME/kvcore (else ~/.config/kvcore), created when missing. False, buffer empty,
// when none can be given or it does not fit.
bool OsConfigurationDirectory(char* buffer, size_t size);

// Calibration-file directories.
constexpr int CALDIR_CALIBRATION = 1;      // the calibration-file directory
constexpr int CALDIR_SYSTEM = 2;           // the Windows system directory (Linux: none)
constexpr int CALDIR_COMMON_DOCUMENTS = 3; // the machine-wide documents folder (Linux: /usr/local/share)

// Writes the directory of `kind` into buffer (size bytes, at most 260 of them used) without a
// trailing separator for kind 1. Returns 0, or -1 for an unknown kind, an unreadable documents
// folder, or a directory that does not fit the buffer or 260 bytes with its zero (the buffer is
// then not touched). Resolved anew for every call, so a changed setting takes effect
// at the next file access.
int GetCalibrationDirectory(int kind, char* buffer, int size);

// ---- The kit's programs (kvtool, kvdemo) -------------------------------------------------------

// The folder of the running program into buffer (size bytes); false, buffer empty, when unknown
// or it does not fit.
bool OsProgramDirectory(char* buffer, size_t size);

// Creates one folder; true when it exists afterwards.
bool OsMakeFolder(const char* path);

// Sets a variable of this process's environment (seen by the driver's next lookup).
bool OsSetEnvironment(const char* name, const char* value);

// The value of a variable of this process's environment as it is now (under Windows the
// process's own block, which a DLL's copy of the C library does not follow) into buffer (size
// bytes). False when unset, empty, or it does not fit.
bool OsEnvironmentValue(const char* name, char* buffer, size_t size);

// Zeroed memory for a large buffer (the correction's maps, the export's frames), on the system's
// 2 MB pages where it gives them, so that streaming through it takes fewer translation misses:
// Linux aligns a buffer of 2 MB or more to 2 MB and asks for transparent huge pages
// (madvise(MADV_HUGEPAGE); where they are off, it gets ordinary pages); Windows takes large pages
// only when the process already holds the privilege to lock memory (SeLockMemoryPrivilege), and
// otherwise ordinary pages as before. Null when there is no memory.
void* OsAllocateLarge(size_t bytes);

// Frees what OsAllocateLarge gave for the same number of bytes; null does nothing.
void OsFreeLarge(void* memory, size_t bytes);

// True when the stream is a terminal (progress is shown there, never into files and pipes).
bool OsIsTerminal(std::FILE* stream);

// Text in the system's encoding (paths from the system, the loader's messages, the program's
// arguments) as UTF-8, for output that must be UTF-8 such as JSON: from the ANSI code page under
// Windows; under Linux, where names are bytes, the text as it is (a JSON printer replaces bytes
// that are not UTF-8).
std::string OsSystemTextToUtf8(const std::string& text);
