// Calibration files: where the installation source keeps them, where the driver looks for them,
// and how many are left in the folders that earlier installations used.
#include "Prepkit.h"
#include "PkSystem.h"
#include "KitText.h"
#include "PkText.h"

#include <cstring>

namespace {

const char kHalvexKey[] = "Software\\ZOR\\Halvex";
const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const size_t kPathSize = 260;
// The source path's work area: at most 259 characters of input, room for the folder name.
const size_t kSourceArea = 261;
const size_t kFileNameSize = 128;

// Earlier installations left calibration files named with these parts (case matters: the
// driver itself writes them in lower case).
const char* const kCalibrationNameParts[] = {"vemto_", "VEMTO_", "pelk_", "PELK_"};

// The 32-bit and the native Common Files folder. A 32-bit process on 64-bit Windows reads both
// from the 64-bit view of the registry (its own view names only the 32-bit folder); elsewhere
// there is only one Common Files folder, reported as the 32-bit one.
void GetCommonFilesDirs(char (&commonX86)[kPathSize], char (&commonNative)[kPathSize])
{
    commonX86[0] = '\0';
    commonNative[0] = '\0';
    bool wow64 = PkRunsUnderWow64();
    HKEY key = nullptr;
    REGSAM access = wow64 ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, access, &key) != ERROR_SUCCESS)
        return;
    PkRegText value;
    if (wow64) {
        if (PkReadRegText(key, "CommonFilesDir (x86)", kPathSize, &value))
            KitCopyText(commonX86, sizeof commonX86, value.text);
        if (PkReadRegText(key, "CommonFilesDir", kPathSize, &value))
            KitCopyText(commonNative, sizeof commonNative, value.text);
    } else if (PkReadRegText(key, "CommonFilesDir", kPathSize, &value)) {
        KitCopyText(commonX86, sizeof commonX86, value.text);
    }
    RegCloseKey(key);
}

// The ZOR\CameraFiles folders below the native and the 32-bit Common Files folders, where
// they exist.
void GetOldCameraFilesDirs(char (&oldNative)[kPathSize], char (&oldX86)[kPathSize])
{
    oldNative[0] = '\0';
    oldX86[0] = '\0';
    char commonX86[kPathSize];
    char commonNative[kPathSize];
    GetCommonFilesDirs(commonX86, commonNative);
    struct {
        const char* common;
        char* old;
    } const pairs[] = {{commonNative, oldNative}, {commonX86, oldX86}};
    for (const auto& pair : pairs) {
        char folder[kPathSize];
        if (pair.common[0] == '\0' || !KitCopyText(folder, sizeof folder, pair.common) ||
            !PkAppendText(folder, sizeof folder, "\\ZOR\\CameraFiles"))
            continue;
        if (PkPathExists(folder))
            KitCopyText(pair.old, kPathSize, folder);
    }
}

bool IsCalibrationFileName(const char* name)
{
    for (const char* part : kCalibrationNameParts) {
        if (strstr(name, part) != nullptr)
            return true;
    }
    return false;
}

int CountCalibrationFiles(const char* folder)
{
    char pattern[kPathSize];
    if (!KitCopyText(pattern, sizeof pattern, folder) || !PkAppendText(pattern, sizeof pattern, "\\*.dat"))
        return 0;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsCalibrationFileName(entry.cFileName))
            ++count;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return count;
}

} // namespace

int PK_CALL GetCameraFilesSrc(const char* sourcePath, char* folder, char* fileName, int folderSize)
{
    if (sourcePath == nullptr || folder == nullptr || fileName == nullptr || folderSize <= 0)
        return 0;
    char work[kSourceArea];
    if (PkBoundedLength(sourcePath, kSourceArea - 1) > kSourceArea - 2)
        return 0;
    KitCopyText(work, sizeof work, sourcePath);
    // A file path yields its folder, a folder path (with or without a trailing backslash) its parent.
    PkRemoveTrailingBackslash(work);
    PkCutAtLastBackslash(work);
    if (!PkAppendText(work, sizeof work, "\\CameraFiles") || !PkCopyToOutput(folder, folderSize, work))
        return 0;

    if (!PkAppendText(work, sizeof work, "\\*.dat"))
        return 0;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(work, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int found = 0;
    do {
        // Folders named like files are no calibration files; a name longer than the installer's
        // buffer is passed over for the next file rather than cut.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            KitCopyText(fileName, kFileNameSize, entry.cFileName)) {
            found = 1;
            break;
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

int PK_CALL GetCameraFilesDst(char* output, int size)
{
    PkRegText directory;
    if (output == nullptr || size <= 0 ||
        !PkReadRegTextAt(HKEY_LOCAL_MACHINE, kHalvexKey, KEY_READ, "CalibrationFileDirectory", kPathSize, &directory))
        return 0;
    return PkCopyToOutput(output, size, directory.text) ? 1 : 0;
}

int PK_CALL GetWrongCalibFileNo(void)
{
    char systemDir[kPathSize];
    UINT length = GetSystemDirectoryA(systemDir, sizeof systemDir);
    if (length == 0 || length >= sizeof systemDir)
        systemDir[0] = '\0';
    char oldNative[kPathSize];
    char oldX86[kPathSize];
    GetOldCameraFilesDirs(oldNative, oldX86);

    int total = 0;
    char* const folders[] = {systemDir, oldX86, oldNative};
    for (char* folder : folders) {
        if (folder[0] == '\0')
            continue;
        CharLowerA(folder);
        total += CountCalibrationFiles(folder);
    }
    return total;
}
