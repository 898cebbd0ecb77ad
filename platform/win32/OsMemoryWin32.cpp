// Large buffers on large pages where the process may lock memory.
#include "OsPlatform.h"

#include <windows.h>

namespace {

// Enables the privilege to lock memory when the process's token holds it (an administrator gave
// the account "Lock pages in memory"); a process without it is never given it.
bool MayLockMemory()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES, &token))
        return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() == ERROR_SUCCESS; // ERROR_NOT_ALL_ASSIGNED: not held
    CloseHandle(token);
    return enabled;
}

// The large page's size when the process may use large pages, else 0; asked once.
SIZE_T LargePageBytes()
{
    static const SIZE_T bytes = MayLockMemory() ? GetLargePageMinimum() : 0;
    return bytes;
}

} // namespace

void* OsAllocateLarge(size_t bytes)
{
    const SIZE_T page = LargePageBytes();
    if (page != 0 && bytes >= page) {
        const SIZE_T rounded = (bytes + page - 1) & ~(page - 1);
        if (rounded >= bytes) {
            void* memory = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
            if (memory != nullptr)
                return memory; // large pages are zeroed as ordinary ones are
        }
    }
    // Ordinary pages, zeroed; also when the system has no free large pages at the moment.
    return VirtualAlloc(nullptr, bytes != 0 ? bytes : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void OsFreeLarge(void* memory, size_t)
{
    if (memory != nullptr)
        VirtualFree(memory, 0, MEM_RELEASE);
}
