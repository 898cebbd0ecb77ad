// The one rule for every file kvtool writes: nothing is replaced that the user did not allow to be
// replaced (--replace), and then only a regular file; no output is, or lies in, one of the run's
// inputs, whatever its spelling; and all of that is found before any work. Files are written under
// NAME.part, created exclusively without following links, and get their own name when complete.
#ifndef KV_TOOL_OUTPUT_FILES_H
#define KV_TOOL_OUTPUT_FILES_H

#include <cstddef>
#include <string>
#include <vector>

// The name an output is written under until it is complete.
std::string KvToolPartName(const std::string& output);

// What an output is: one file, or a folder of files that kvtool makes whole.
enum class KvToolOutputShape { File, Folder };

// One name an output writes, with its shape.
struct KvToolOutputName {
    std::string path;
    KvToolOutputShape shape = KvToolOutputShape::File;
};

// Why `output` may not be written, "" when it may. Refused whatever --replace says: a name that
// is an input, or an existing name inside an input folder (by identity: hard links, "./", case on
// Windows), or the folder that holds an input folder's frames; a folder, link, device or FIFO where
// a file goes; a link or a non-empty folder where a folder goes. Refused without --replace: an
// existing regular file. A folder output may be an existing empty folder.
std::string KvToolOutputProblem(const KvToolOutputName& output, bool replace, const std::vector<std::string>& inputs);

// The checks of KvToolOutputProblem for every name, stopping at the first problem.
std::string KvToolOutputsProblem(const std::vector<KvToolOutputName>& outputs, bool replace,
                                 const std::vector<std::string>& inputs);

// The checks for a file written whole in one go (`path` and its NAME.part).
std::string KvToolWholeFileProblem(const std::string& path, bool replace, const std::vector<std::string>& inputs);

// Removes a regular file `path` (a NAME.part that --replace allowed to go), never anything else;
// quiet when nothing is there. False with the reason.
bool KvToolRemoveReplaceable(const std::string& path, std::string* reason);

// Creates `path` exclusively (no link followed) and writes size bytes into it; removes it again on
// failure. False with the system's reason: "cannot write f.png: No space left on device".
bool KvToolWriteNewFile(const std::string& path, const void* data, size_t size, std::string* error);

// Writes size bytes as `path`: under NAME.part, created exclusively, then renamed (over a regular
// file only with `replace`). Nothing is left behind on failure. False with the system's reason:
// "cannot write out.png: No space left on device".
bool KvToolWriteWholeFile(const std::string& path, const void* data, size_t size, bool replace, std::string* error);

#endif
