// Registry, environment, file and process queries shared by the exports of Prepkit.
#ifndef PKSYSTEM_H
#define PKSYSTEM_H

#include <windows.h>

// Work area for one registry string: the largest read limit is 261 bytes (a path with its zero
// and one byte more), plus a terminator of our own, because stored strings need not carry one.
struct PkRegText {
    char text[262];
};

// Reads value `name` of an open key with a byte limit of `limit` (at most 261) into a zeroed
// work area. The value type is not checked. False when the value is missing or larger than limit.
bool PkReadRegText(HKEY key, const char* name, DWORD limit, PkRegText* out);

// Opens root\subkey with `access`, reads one value as above and closes the key again.
bool PkReadRegTextAt(HKEY root, const char* subkey, REGSAM access, const char* name, DWORD limit, PkRegText* out);

// True when this 32-bit process runs on 64-bit Windows (WOW64). IsWow64Process is looked up at
// run time: Windows versions before XP SP2 do not have it.
bool PkRunsUnderWow64();

// Expands an environment reference such as "%SAPERADIR%" with a limit of 260 bytes. False when
// the variable is undefined (the expansion still begins with '%') or its value does not fit.
bool PkExpandVariable(const char* reference, PkRegText* out);

// File or folder exists (the C runtime's existence test, mode 0).
bool PkPathExists(const char* path);

#endif
