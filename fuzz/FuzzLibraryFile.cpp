// Any file in the serial folder: discovery and doctor read the first bytes of every file there to
// tell its kind (and, for a PE file, the header at the offset its DOS header names), and read a
// Linux library's list of needed libraries from its own tables. The input is written to a file and
// read as the scan reads it; the list of needed libraries is read from the bytes.
#include "OsElfNeeded.h"
#include "OsLibraryFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchFile()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/fuzz_library_file." +
           std::to_string(getpid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = ScratchFile();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort(); // the scratch folder is unusable: nothing would be tested
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const OsLibraryKind kind = OsReadLibraryKind(path.c_str());
    if (OsLibraryKindText(kind) == nullptr)
        std::abort();
    for (const std::string& name : OsElfNeededLibraries(data, size))
        if (name.size() > size)
            std::abort(); // a name can only come from the image's own bytes
    return 0;
}
