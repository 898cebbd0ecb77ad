/*
 * Reads registry values, environment variables and process facts for the exports, handing text
 * back in a PkRegText that the caller owns. PkReadRegTextAt wraps PkReadRegText in opening and
 * closing a key; code that needs several values opens the key itself.
 */
#include "PkSystem.h"

#include <io.h>

#include <cstring>

namespace {

using PkIsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

// The looked-up address, refreshed on every query.
PkIsWow64ProcessFn g_isWow64Process = nullptr;

const DWORD kPkExpandLimit = 260;

} // namespace

bool PkReadRegText(HKEY key, const char* name, DWORD limit, PkRegText* out)
{
    memset(out->text, 0, sizeof out->text);
    if (limit > sizeof out->text - 1)
        limit = sizeof out->text - 1;
    // The capacity goes in and the stored byte count comes back.
    DWORD size = limit;
    LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(out->text), &size);
    if (status != ERROR_SUCCESS) {
        memset(out->text, 0, sizeof out->text);
        return false;
    }
    // A stored "abc" without its zero gives size 3 and a zero at text[3]; at limit 261 the zero
    // lands at most in the last byte.
    out->text[size < limit ? size : limit] = '\0';
    return true;
}

bool PkReadRegTextAt(HKEY root, const char* subkey, REGSAM access, const char* name, DWORD limit, PkRegText* out)
{
    HKEY key = nullptr;
    // Here out stays untouched, whereas a failed read clears it.
    if (RegOpenKeyExA(root, subkey, 0, access, &key) != ERROR_SUCCESS)
        return false;
    bool read = PkReadRegText(key, name, limit, out);
    RegCloseKey(key);
    return read;
}

bool PkRunsUnderWow64()
{
    HMODULE kernel = GetModuleHandleA("kernel32");
    g_isWow64Process =
        kernel == nullptr
            ? nullptr
            : reinterpret_cast<PkIsWow64ProcessFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    BOOL wow64 = FALSE;
    // Without the function wow64 stays FALSE, so the process counts as native.
    if (g_isWow64Process != nullptr && !g_isWow64Process(GetCurrentProcess(), &wow64))
        wow64 = FALSE;
    return wow64 != FALSE;
}

bool PkExpandVariable(const char* reference, PkRegText* out)
{
    memset(out->text, 0, sizeof out->text);
    // The result counts the terminating zero; 0 is a failure, more than the limit did not fit.
    DWORD needed = ExpandEnvironmentStringsA(reference, out->text, kPkExpandLimit);
    if (needed == 0 || needed > kPkExpandLimit) {
        memset(out->text, 0, sizeof out->text);
        return false;
    }
    // An undefined variable leaves the reference itself in out, uncleared.
    return out->text[0] != '%';
}

bool PkPathExists(const char* path)
{
    return _access(path, 0) == 0;
}
