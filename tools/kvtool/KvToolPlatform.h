// What kvtool says and does differently per platform (its words, Ctrl-C, reads and writes at an
// offset), so that every message names what the running system does. One implementation per
// platform; the build picks the file.
#ifndef KV_TOOL_PLATFORM_H
#define KV_TOOL_PLATFORM_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The driver library's file name: "Kvcore.dll", "libkvcore.so".
const char* KvToolDriverLibraryName();

// Where the driver looks for calibration files, in its order, for messages.
const char* KvToolCalibrationSearchText();

// Fills `size` bytes from the system's cryptographic random source (/dev/urandom,
// BCryptGenRandom); false when it cannot, and then nothing may be taken from `out`.
bool KvToolRandomBytes(unsigned char* out, size_t size);

// From now on Ctrl-C (SIGINT; a console's Ctrl-C or Ctrl-Break under Windows) sets *flag instead
// of ending the program, once: a second one ends it as usual.
void KvToolCatchInterrupt(std::atomic<bool>* flag);

// The processors this process may run on (its CPU affinity: `taskset`, a container's or a job
// object's limit), at least 1; the machine's count when the system does not say.
unsigned KvToolUsableProcessors();

// For a program that must end cleanly however it is asked to (kvtool serve): as
// KvToolCatchInterrupt, and also SIGTERM and SIGHUP; under Windows also the console's close, the
// user's logoff and the system's shutdown, for which the system waits a few seconds for the
// program to end by itself.
void KvToolCatchStop(std::atomic<bool>* flag);

// Writes size bytes at offset of an open file, from any thread at the same time as other such
// writes (the stream's own position and buffer are not used). False with the system's reason.
bool KvToolWriteAt(std::FILE* file, uint64_t offset, const void* data, size_t size, std::string* reason);

// Reads size bytes at offset of an open file, from any thread at the same time as other such
// reads. False with the system's reason, or "the file ends first" when fewer bytes are there.
bool KvToolReadAt(std::FILE* file, uint64_t offset, void* data, size_t size, std::string* reason);

// The path as an absolute one with "." and ".." taken out, in the system's encoding (the name a
// file keeps wherever a description of it goes); "" when the system cannot make it.
std::string KvToolAbsolutePath(const std::string& path);

// What a name is, a link not followed: nothing, a regular file, a folder, a link (or another
// reparse point), or something else (a device node, a FIFO, a socket).
enum class KvToolFileKind { Missing, Regular, Folder, Link, Other };

// Which file or folder a name reaches, whatever its spelling: device and inode (POSIX), volume
// serial number and file index (Windows). Hard links, "./" and case give the same identity.
struct KvToolFileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const KvToolFileIdentity& other) const { return volume == other.volume && index == other.index; }
};

// The kind of `path`; false with the system's reason when it cannot be looked at (a name that is
// not there is Missing, not a failure).
bool KvToolKindOf(const std::string& path, KvToolFileKind* kind, std::string* reason);

// The identity of what `path` reaches (a link followed); false when nothing can be opened there.
bool KvToolIdentityOf(const std::string& path, KvToolFileIdentity* identity);

// Creates `path` for writing, only when nothing has that name (a dangling link included; no link
// is followed), and only as a regular file. nullptr with the system's reason otherwise.
std::FILE* KvToolCreateNew(const std::string& path, std::string* reason);

// Gives `from` the name `to`. Without `replace` it fails when anything has the name `to`; with it,
// it replaces `to` only when that is a regular file (never a folder, a link, a device or a FIFO).
// False with the reason.
bool KvToolRenameSafely(const std::string& from, const std::string& to, bool replace, std::string* reason);

// Makes a new folder of the current user's alone (mode 0700 by mkdtemp; under Windows in the
// user's own temporary folder, created exclusively) named `prefix` and random characters, and
// returns its path; "" with the system's reason when it cannot.
std::string KvToolMakePrivateFolder(const std::string& prefix, std::string* reason);

// The whole content of the regular file at `path`, opened without following a link (a link, a
// Windows reparse point, a folder or a device is refused). False with the reason.
bool KvToolReadRegularFile(const std::string& path, std::string* content, std::string* reason);

#endif
