// Files under Linux: the serial libraries of a folder, in name order, and the existence test.
#include "OsPlatform.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The same bound as the Windows search pattern: a directory whose pattern does not fit is not
// searched, whatever the platform.
constexpr size_t kPatternSize = 256;

// Makers name their serial libraries either way.
const char* const kSerialPatterns[] = {"clser*.so", "libclser*.so"};

bool OsIsSerialLibraryName(const char* name)
{
    for (const char* pattern : kSerialPatterns) {
        if (fnmatch(pattern, name, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

bool OsFileExists(const char* path)
{
    return access(path, F_OK) == 0;
}

int OsListSerialLibraries(const char* directory, OsFileVisitor visit, void* context)
{
    char pattern[kPatternSize];
    if (!OsJoinPath(pattern, sizeof pattern, directory, "libclser*.so"))
        return 0;
    DIR* folder = opendir(directory);
    if (folder == nullptr)
        return 0;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        if (!OsIsSerialLibraryName(entry->d_name))
            continue;
        // Folders are skipped; links count as what they point to.
        struct stat status;
        if (fstatat(dirfd(folder), entry->d_name, &status, 0) != 0 || S_ISDIR(status.st_mode))
            continue;
        names.emplace_back(entry->d_name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        visit(name.c_str(), context);
    return static_cast<int>(names.size());
}

const char* OsSerialLibraryPatternText()
{
    return "clser*.so or libclser*.so";
}
