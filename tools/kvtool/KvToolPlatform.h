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

// Makes a new folder of the current user's alone (mode 0700 by mkdtemp; under Windows in the
// user's own temporary folder, created exclusively) named `prefix` and random characters, and
// returns its path; "" with the system's reason when it cannot.
std::string KvToolMakePrivateFolder(const std::string& prefix, std::string* reason);

// The whole content of the regular file at `path`, opened without following a link (a link, a
// Windows reparse point, a folder or a device is refused). False with the reason.
bool KvToolReadRegularFile(const std::string& path, std::string* content, std::string* reason);

#endif
