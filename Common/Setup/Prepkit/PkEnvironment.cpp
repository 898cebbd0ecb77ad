// The machine environment: ZORCOMMON (the folder above the calibration files, read by the
// driver), the machine Path, and the documents folder.
#include "Prepkit.h"
#include "PkSystem.h"
#include "KitText.h"
#include "PkText.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Room added behind the Path text for the entry that may be appended: ";" + 259 + ";" + zero fit.
const DWORD kPathRoom = 520;
const size_t kPathArea = 260;

} // namespace

int PK_CALL UpdateEnvValue(const char* value, int /*unused*/)
{
    if (value == nullptr)
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return 0;
    // String values are stored with their terminating zero.
    LONG written = RegSetValueExA(key, "ZORCOMMON", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                  static_cast<DWORD>(strlen(value) + 1));
    if (written != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 0;
    }
    // Running programs (Explorer first) reload the environment on this message; a hung window
    // must not hold up the installer.
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"), SMTO_ABORTIFHUNG,
                        2000, &answer);
    RegCloseKey(key);
    return 1;
}

int PK_CALL UpdateEnvPath(const char* entry, const char* folder, int /*unused*/)
{
    if (entry == nullptr || folder == nullptr)
        return 0;
    // A pattern or entry cut to the work area would match, remove or add another folder.
    char pattern[kPathArea];
    char wanted[kPathArea];
    if (!KitCopyText(pattern, sizeof pattern, "%ZORCOMMON%\\") || !PkAppendText(pattern, sizeof pattern, folder) ||
        !KitCopyText(wanted, sizeof wanted, entry))
        return 0;

    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) {
        RegCloseKey(key);
        return 0;
    }
    DWORD capacity = size + kPathRoom;
    char* text = static_cast<char*>(calloc(capacity, 1));
    if (text == nullptr) {
        RegCloseKey(key);
        return 0;
    }
    // Read with the size just asked for, so the room behind stays free for the appended entry: a
    // Path that grew meanwhile fails the read instead of eating into it.
    DWORD readSize = size;
    if (RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &readSize) != ERROR_SUCCESS) {
        free(text);
        RegCloseKey(key);
        return 0;
    }

    bool patternFound = strstr(text, pattern) != nullptr;
    bool entryFound = strstr(text, wanted) != nullptr;
    if (!patternFound && entryFound) {
        free(text);
        RegCloseKey(key);
        return 1;
    }
    RegCloseKey(key);
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
        free(text);
        return 1;
    }
    if (patternFound)
        PkRemoveListEntry(text, pattern);
    int result = 1;
    if (!entryFound && !PkAppendListEntry(text, capacity, wanted))
        result = 0; // cannot happen within the room above; never write a half-made Path
    if (result == 1)
        RegSetValueExA(key, "Path", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(strlen(text) + 1));
    free(text);
    RegCloseKey(key);
    return result;
}

int PK_CALL GetEnvAppDataPath(char* output, int size)
{
    PkRegText folder;
    if (output == nullptr || size <= 0 ||
        !PkReadRegTextAt(HKEY_LOCAL_MACHINE, kShellFoldersKey, KEY_READ, "Common Documents", 256, &folder))
        return 0;
    return PkCopyToOutput(output, size, folder.text) ? 1 : 0;
}
