// Checking, writing and publishing kvtool's output files.
#include "KvToolOutputFiles.h"

#include "KvToolPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string FolderOf(const std::string& path)
{
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Why an existing name of the wrong kind cannot take the output, "" when it can.
std::string KindProblem(const KvToolOutputName& output, KvToolFileKind kind, bool replace)
{
    const std::string& path = output.path;
    if (kind == KvToolFileKind::Link)
        return path + " is a link: kvtool neither writes through a link nor replaces one";
    if (kind == KvToolFileKind::Other)
        return path + " is not a regular file (a device, a FIFO or a socket): kvtool writes only regular files";
    if (output.shape == KvToolOutputShape::Folder) {
        std::error_code code;
        if (kind == KvToolFileKind::Folder && fs::is_empty(path, code) && !code)
            return "";
        if (kind == KvToolFileKind::Folder)
            return path + " exists and is not an empty folder (" +
                   (EndsWith(path, ".part") ? "the frames kept by an earlier run?" : "someone's work?") +
                   "): the PNG files go into a folder of their own; rename or remove it";
        return path + " exists and is not a folder: the PNG files go into a folder of their own";
    }
    if (kind == KvToolFileKind::Folder)
        return path + " is a folder: name a file (only PNG files are written into a folder)";
    if (kind == KvToolFileKind::Regular && !replace)
        return EndsWith(path, ".part")
                   ? path + " exists (kept by an earlier run that was interrupted or failed?): rename or remove it, "
                            "or give --replace to replace it"
                   : path + " exists: give --replace to replace it";
    return "";
}

} // namespace

std::string KvToolPartName(const std::string& output)
{
    return output + ".part";
}

std::string KvToolOutputProblem(const KvToolOutputName& output, bool replace, const std::vector<std::string>& inputs)
{
    const std::string& path = output.path;
    KvToolFileKind kind;
    std::string reason;
    if (!KvToolKindOf(path, &kind, &reason))
        return "cannot look at " + path + ": " + reason;
    // Inputs are compared by what they are, not by how they are spelled.
    KvToolFileIdentity mine, folder, input;
    const bool exists = kind != KvToolFileKind::Missing && KvToolIdentityOf(path, &mine);
    const std::string folderPath = FolderOf(path);
    const bool folderKnown = KvToolIdentityOf(folderPath, &folder);
    for (const std::string& name : inputs) {
        if (!KvToolIdentityOf(name, &input))
            continue;
        if (exists && mine == input)
            return path + " is the input " + name +
                   (path == name ? "" : " under another name") + ": an output never replaces an input, even with --replace";
        std::error_code code;
        if (folderKnown && folder == input && fs::is_directory(name, code))
            return path + " lies in the input folder " + name +
                   ": an output never goes among the frames it is made from, even with --replace";
    }
    if (!folderKnown) {
        KvToolFileKind folderKind;
        if (KvToolKindOf(folderPath, &folderKind, &reason) && folderKind == KvToolFileKind::Missing)
            return "cannot write " + path + ": the folder " + folderPath + " does not exist";
        return "cannot write " + path + ": cannot look at the folder " + folderPath;
    }
    return kind == KvToolFileKind::Missing ? "" : KindProblem(output, kind, replace);
}

std::string KvToolOutputsProblem(const std::vector<KvToolOutputName>& outputs, bool replace,
                                 const std::vector<std::string>& inputs)
{
    for (const KvToolOutputName& output : outputs) {
        std::string problem = KvToolOutputProblem(output, replace, inputs);
        if (!problem.empty())
            return problem;
    }
    return "";
}

std::string KvToolWholeFileProblem(const std::string& path, bool replace, const std::vector<std::string>& inputs)
{
    return KvToolOutputsProblem({{path, KvToolOutputShape::File}, {KvToolPartName(path), KvToolOutputShape::File}},
                                replace, inputs);
}

bool KvToolRemoveReplaceable(const std::string& path, std::string* reason)
{
    KvToolFileKind kind;
    if (!KvToolKindOf(path, &kind, reason))
        return false;
    if (kind == KvToolFileKind::Missing)
        return true;
    if (kind != KvToolFileKind::Regular) {
        *reason = path + " is not a regular file: it is not replaced";
        return false;
    }
    if (std::remove(path.c_str()) != 0) {
        *reason = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool KvToolWriteNewFile(const std::string& path, const void* data, size_t size, std::string* error)
{
    std::string reason;
    std::FILE* file = KvToolCreateNew(path, &reason);
    if (file == nullptr) {
        *error = "cannot create " + path + ": " + reason;
        return false;
    }
    errno = 0;
    bool written = std::fwrite(data, 1, size, file) == size;
    if (!written)
        reason = errno != 0 ? std::strerror(errno) : "the system took fewer bytes than were given";
    // A full disk often shows only when the buffer is written out at the close.
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = std::strerror(errno);
    }
    if (written)
        return true;
    std::remove(path.c_str());
    *error = "cannot write " + path + ": " + reason;
    return false;
}

bool KvToolWriteWholeFile(const std::string& path, const void* data, size_t size, bool replace, std::string* error)
{
    const std::string part = KvToolPartName(path);
    std::string reason;
    if (replace && !KvToolRemoveReplaceable(part, &reason)) {
        *error = reason;
        return false;
    }
    if (!KvToolWriteNewFile(part, data, size, error))
        return false;
    if (!KvToolRenameSafely(part, path, replace, error)) {
        std::remove(part.c_str());
        return false;
    }
    return true;
}
