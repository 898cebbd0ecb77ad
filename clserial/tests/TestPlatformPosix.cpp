// The test-support seam under Linux.
#include "TestPlatform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_TEST_ADDRESS_SANITIZER 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

// Open file descriptors: the entries of /proc/self/fd, less the one the listing itself holds.
uint64_t TestCountFileDescriptors()
{
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr)
        return 0;
    uint64_t count = 0;
    while (const dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(listing);
    return count > 0 ? count - 1 : 0;
}

#if !defined(KV_TEST_ADDRESS_SANITIZER)
// Private resident memory: the pages of the process that no other process shares, clean and
// dirty, from the kernel's sum over every mapping (kB).
uint64_t TestPrivateResidentBytes()
{
    std::FILE* file = std::fopen("/proc/self/smaps_rollup", "r");
    if (file == nullptr)
        return 0;
    uint64_t bytes = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "Private_Clean: %llu kB", &kilobytes) == 1 ||
            std::sscanf(line, "Private_Dirty: %llu kB", &kilobytes) == 1)
            bytes += kilobytes * 1024;
    }
    std::fclose(file);
    return bytes;
}
#endif

} // namespace

std::string TestProgramFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        return ".";
    const std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.find_last_of('/'));
}

unsigned long TestProcessId()
{
    return static_cast<unsigned long>(getpid());
}

void TestSetEnvironment(const char* name, const char* value)
{
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

bool TestGetEnvironment(const char* name, std::string* value)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return false;
    *value = text;
    return true;
}

bool TestLibraryLoaded(const std::string& path)
{
    // RTLD_NOLOAD finds a loaded copy without loading one; the reference it adds goes at once.
    void* library = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW);
    if (library == nullptr)
        return false;
    dlclose(library);
    return true;
}

void* TestLoadedSymbol(const std::string& path, const char* symbol)
{
    void* library = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW);
    if (library == nullptr)
        return nullptr;
    void* address = dlsym(library, symbol);
    dlclose(library);
    return address;
}

TestProcessFigures TestMeasureProcess()
{
    TestProcessFigures figures{};
    figures.handles = TestCountFileDescriptors();
#if defined(KV_TEST_ADDRESS_SANITIZER)
    // Under AddressSanitizer the resident memory is mostly the sanitizer's own: its shadow and
    // the quarantine of freed blocks (up to 256 MiB) grow with the churn of allocations, not
    // with what the program keeps. Its count of the heap's live bytes is what the program holds.
    figures.privateBytes = __sanitizer_get_current_allocated_bytes();
#else
    figures.privateBytes = TestPrivateResidentBytes();
#endif
    return figures;
}
