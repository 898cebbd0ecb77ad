#include "KnownSerialDlls.h"

#include "ClText.h"
#include "OsPlatform.h"

#include <cstring>

const KnownSerialDll kKnownSerialDlls[8] = {
    {"clsercor.dll", 256, 1},  {"clsernat.dll", 512, 2},  {"clsermtx.dll", 768, 3},  {"clserepx.dll", 1024, 4},
    {"clserbit.dll", 1280, 5}, {"clserme4.dll", 1536, 6}, {"clseredt.dll", 1792, 7}, {"", 0, 0},
};

namespace {

// The tables hold the Windows file names ("clsercor.dll"). A library is known by the platform's
// form of that name: the same under Windows; under Linux "clsercor.so" or "libclsercor.so".
bool ClIsPlatformFormOf(const char* fileName, const char* windowsName)
{
    const char* const windowsSuffix = ".dll";
    const size_t prefixLength = std::strlen(kOsLibraryPrefix);
    if (prefixLength > 0 && std::strncmp(fileName, kOsLibraryPrefix, prefixLength) == 0)
        fileName += prefixLength;
    const size_t nameLength = std::strlen(fileName), suffixLength = std::strlen(kOsLibrarySuffix);
    const size_t stemLength = std::strlen(windowsName) - std::strlen(windowsSuffix);
    return nameLength == stemLength + suffixLength && ClEqualsIgnoreCase(fileName + stemLength, kOsLibrarySuffix) &&
           ClEqualsIgnoreCaseN(fileName, windowsName, stemLength);
}

const KnownSerialDll* ClFindKnownDll(const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    for (const KnownSerialDll* row = kKnownSerialDlls; row->keyBase != 0; ++row) {
        if (ClIsPlatformFormOf(fileName, row->fileName))
            return row;
    }
    return nullptr;
}

// Serial DLLs that driver discovery never loads (the list of installed DLLs still shows them).
const char* const kExcludedSerialDlls[] = {"clserzor.dll", "clserilg.dll", "clsercii.dll"};

} // namespace

int32_t GetKeyBase(const char* fileName)
{
    const KnownSerialDll* row = ClFindKnownDll(fileName);
    return row != nullptr ? row->keyBase : 0;
}

int32_t GetGrabberTag(const char* fileName)
{
    const KnownSerialDll* row = ClFindKnownDll(fileName);
    return row != nullptr ? row->grabberTag : 0;
}

bool IsExcludedSerialDll(const char* fileName)
{
    for (const char* excluded : kExcludedSerialDlls) {
        if (ClIsPlatformFormOf(fileName, excluded))
            return true;
    }
    return false;
}
