/*
 * Loads the library under test and sets up the registry, environment, folder and output state its
 * tests need, undoing that state in destructors. The registry guards first create the missing part
 * of a key path and remember its topmost new key; the destructor then deletes from there, or else
 * writes the saved value back. Output capture points the standard output descriptor at a file in a
 * temporary folder, runs the call and reads the file. Registry helpers pass the caller's view flag
 * to each open, so setup and cleanup reach the same 32-bit or 64-bit branch.
 */
#include "PkTestSupport.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Joins the first `count` parts with backslashes: {"Software", "Classes", "CLSID"} with count 2
// gives "Software\Classes".
std::string JoinKey(const std::vector<std::string>& parts, size_t count)
{
    std::string key;
    for (size_t i = 0; i < count; ++i)
        key += (i > 0 ? "\\" : "") + parts[i];
    return key;
}

// Creates root\subkey with its missing parents and returns the topmost key that was missing
// (empty when the key existed).
std::string CreateKeyChain(HKEY root, const std::string& subkey, REGSAM view)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = subkey.find('\\', start);
        // For the last part `end` is npos, and substr cuts the oversized length down to the rest
        // of the string.
        parts.push_back(subkey.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string top;
    // Walks from the root side down and stops at the first key that does not open. With only
    // Software present, Software\A\B yields "Software\A", so deleting that one key later also
    // removes B.
    for (size_t count = 1; count <= parts.size(); ++count) {
        std::string prefix = JoinKey(parts, count);
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, prefix.c_str(), 0, KEY_READ | view, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            continue;
        }
        top = prefix;
        break;
    }
    HKEY key = nullptr;
    // A single call creates all the missing levels; an existing key is just opened and keeps its
    // contents.
    if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        RegCloseKey(key);
    return top;
}

void DeleteKeyTree(HKEY root, const std::string& subkey, REGSAM view)
{
    // Callers pass an empty name when they created nothing. Going on would leave an empty leaf
    // directly under the root, so this return protects the root's contents.
    if (subkey.empty())
        return;
    size_t split = subkey.rfind('\\');
    std::string parentName = split == std::string::npos ? std::string() : subkey.substr(0, split);
    std::string leaf = split == std::string::npos ? subkey : subkey.substr(split + 1);
    HKEY parent = nullptr;
    if (RegOpenKeyExA(root, parentName.empty() ? nullptr : parentName.c_str(), 0, KEY_ALL_ACCESS | view, &parent) !=
        ERROR_SUCCESS)
        return;
    // The tree goes first because RegDeleteKeyExA refuses a key that still has subkeys.
    RegDeleteTreeA(parent, leaf.c_str());
    RegDeleteKeyExA(parent, leaf.c_str(), view, 0);
    RegCloseKey(parent);
}

void RemoveFolderTree(const std::string& path)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            // Following these two entries would recurse into the same folder again or climb out to
            // its parent.
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolderTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &entry));
        // The search handle has to be closed before the folder is removed, since an open handle
        // would keep it from disappearing.
        FindClose(search);
    }
    RemoveDirectoryA(path.c_str());
}

} // namespace

HMODULE PkModule()
{
    // Runs once, so a failed load is remembered as null too. The module is not freed here, which
    // keeps the resolved pointers valid.
    static HMODULE module = LoadLibraryA((PkProgramFolder() + "Prepkit.dll").c_str());
    return module;
}

const PkExports& Pk()
{
    // Resolves every export on first use and collects the names not found, so one message lists
    // them all. A missing name then aborts the whole test process, not just the current test.
    static PkExports exports = [] {
        PkExports resolved{};
        HMODULE module = PkModule();
        std::string missing;
        auto resolve = [&](auto& pointer, const char* name) {
            FARPROC address = module ? GetProcAddress(module, name) : nullptr;
            if (address == nullptr)
                missing += std::string(" ") + name;
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(reinterpret_cast<void*>(address));
        };
        resolve(resolved.pUpdateEnvValue, "UpdateEnvValue");
        resolve(resolved.pUpdateEnvPath, "UpdateEnvPath");
        resolve(resolved.pGetEnvAppDataPath, "GetEnvAppDataPath");
        resolve(resolved.pGetCameraFilesSrc, "GetCameraFilesSrc");
        resolve(resolved.pGetCameraFilesDst, "GetCameraFilesDst");
        resolve(resolved.pGetWrongCalibFileNo, "GetWrongCalibFileNo");
        resolve(resolved.pIsNIDAQInstalled, "IsNIDAQInstalled");
        resolve(resolved.pIsNIIMAQInstalled, "IsNIIMAQInstalled");
        resolve(resolved.pIsMatlabInstalled, "IsMatlabInstalled");
        resolve(resolved.pIsLabVIEWInstalled, "IsLabVIEWInstalled");
        resolve(resolved.pIsCEAppMgrInstalled, "IsCEAppMgrInstalled");
        resolve(resolved.pIsTecplotInstalled, "IsTecplotInstalled");
        resolve(resolved.pIsSaperaInstalled, "IsSaperaInstalled");
        resolve(resolved.pIsBitflowInstalled, "IsBitflowInstalled");
        resolve(resolved.pIsVersionOK, "IsVersionOK");
        resolve(resolved.pIsVarnelInstalled, "IsVarnelInstalled");
        resolve(resolved.pIsVarnelDatabasePathSet, "IsVarnelDatabasePathSet");
        resolve(resolved.pFirewallAddApplication, "FirewallAddApplication");
        if (!missing.empty()) {
            fprintf(stderr, "Prepkit.dll %s; missing exports:%s\n", module ? "loaded" : "not loaded", missing.c_str());
            abort();
        }
        return resolved;
    }();
    return exports;
}

std::string PkProgramFolder()
{
    char path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A return equal to the buffer size means the path was cut off, and it is treated as empty. In
    // the next line a missing backslash makes npos + 1 wrap to 0, so the result is then empty as
    // well.
    std::string folder(path, length < sizeof path ? length : 0);
    return folder.substr(0, folder.rfind('\\') + 1);
}

bool PkTestRunsUnderWow64()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

ScopedRegValue::ScopedRegValue(HKEY root, const std::string& subkey, const char* name, REGSAM view)
    : root_(root), subkey_(subkey), name_(name ? name : ""), view_(view)
{
    // The key must exist before the old value is read. In a newly created key the read finds
    // nothing, and `existed_` stays false.
    createdTop_ = CreateKeyChain(root_, subkey_, view_);
    existed_ = Read(&savedType_, &saved_);
}

ScopedRegValue::~ScopedRegValue()
{
    // Deleting the created key takes the value with it, along with anything else a test put below.
    if (!createdTop_.empty()) {
        DeleteKeyTree(root_, createdTop_, view_);
        return;
    }
    if (existed_)
        SetRaw(savedType_, saved_.data(), static_cast<DWORD>(saved_.size()));
    else
        Remove();
}

void ScopedRegValue::SetText(const std::string& text, DWORD type)
{
    // The stored size includes the terminator: "Both" is written as 5 bytes.
    SetRaw(type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void ScopedRegValue::SetRaw(DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root_, subkey_.c_str(), 0, KEY_WRITE | view_, &key) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name_.empty() ? nullptr : name_.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

void ScopedRegValue::Remove()
{
    HKEY key = nullptr;
    // A key that is already gone is no error: another guard on the same key may have deleted the
    // tree before this one is destroyed.
    if (RegOpenKeyExA(root_, subkey_.c_str(), 0, KEY_WRITE | view_, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, name_.empty() ? nullptr : name_.c_str());
    RegCloseKey(key);
}

bool ScopedRegValue::Read(DWORD* type, std::string* data) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root_, subkey_.c_str(), 0, KEY_READ | view_, &key) != ERROR_SUCCESS)
        return false;
    const char* name = name_.empty() ? nullptr : name_.c_str();
    DWORD size = 0;
    // The first query fetches only type and size, the second the bytes. The data is raw, so a text
    // value read back normally includes its terminator. `data` is left alone when the value is
    // missing.
    bool found = RegQueryValueExA(key, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS;
    if (found) {
        data->assign(size, '\0');
        found =
            RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(&(*data)[0]), &size) == ERROR_SUCCESS;
        data->resize(size);
    }
    RegCloseKey(key);
    return found;
}

ScopedRegKey::ScopedRegKey(HKEY root, const std::string& subkey, REGSAM view) : root_(root), view_(view)
{
    createdTop_ = CreateKeyChain(root_, subkey, view_);
}

ScopedRegKey::~ScopedRegKey()
{
    // An empty `createdTop_` makes this do nothing, which is how a key that existed before
    // survives.
    DeleteKeyTree(root_, createdTop_, view_);
}

ScopedEnvVar::ScopedEnvVar(const char* name) : name_(name)
{
    char value[32768];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // For a buffer that is too small the call returns the size needed, not a copied length, so
    // such a result is not taken as a value.
    existed_ = length > 0 && length < sizeof value;
    if (existed_)
        saved_.assign(value, length);
}

ScopedEnvVar::~ScopedEnvVar()
{
    // A null value deletes the variable.
    SetEnvironmentVariableA(name_.c_str(), existed_ ? saved_.c_str() : nullptr);
}

void ScopedEnvVar::Set(const char* value)
{
    SetEnvironmentVariableA(name_.c_str(), value);
}

void ScopedEnvVar::Unset()
{
    SetEnvironmentVariableA(name_.c_str(), nullptr);
}

TempFolder::TempFolder()
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static unsigned sequence = 0;
    for (;;) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%spktest_%lu_%u", base, GetCurrentProcessId(), ++sequence);
        // Creation fails if the name is taken, and the loop then tries the next number. The
        // process id separates test programs running at the same time, the counter separates
        // folders within one.
        if (CreateDirectoryA(name, nullptr)) {
            path_ = name;
            break;
        }
    }
}

TempFolder::~TempFolder()
{
    RemoveFolderTree(path_);
}

std::string TempFolder::MakeFolder(const std::string& relative)
{
    std::string path = path_;
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('\\', start);
        path += "\\" + relative.substr(start, end - start);
        // CreateDirectoryA makes one level at a time, so "a\b" needs two rounds. The result is
        // ignored because a level may already exist.
        CreateDirectoryA(path.c_str(), nullptr);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return path;
}

std::string TempFolder::MakeFile(const std::string& relative)
{
    size_t split = relative.rfind('\\');
    if (split != std::string::npos)
        MakeFolder(relative.substr(0, split));
    std::string path = path_ + "\\" + relative;
    // An existing file is emptied. The handle allows no sharing, so it is closed at once to let
    // the code under test open the file.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return path;
}

std::string CaptureStdout(const std::function<void()>& call)
{
    TempFolder folder;
    std::string path = folder.Path() + "\\stdout.txt";
    // Text still buffered from earlier would otherwise end up in the capture.
    fflush(stdout);
    int saved = _dup(_fileno(stdout));
    int capture = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(capture, _fileno(stdout));
    // Binary mode: the test sees the bytes the library printed, without "\r" added.
    int mode = _setmode(_fileno(stdout), _O_BINARY);
    call();
    // Must happen while the descriptor still points at the file, or the buffered end of the output
    // would go to the real standard output.
    fflush(stdout);
    _setmode(_fileno(stdout), mode);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    std::string text;
    // Both descriptors share one file position, which stands at the end after the writes.
    _lseek(capture, 0, SEEK_SET);
    char chunk[4096];
    int got = 0;
    while ((got = _read(capture, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(got));
    // Closed before the delete, so that the file and then its folder can really be removed.
    _close(capture);
    DeleteFileA(path.c_str());
    return text;
}

std::vector<char> Filled(size_t size, char fill)
{
    return std::vector<char>(size, fill);
}

// An empty buffer counts as untouched, and a write of the fill byte itself goes unnoticed, so
// choose a fill the call would not write.
bool Untouched(const std::vector<char>& buffer, char fill)
{
    for (char c : buffer) {
        if (c != fill)
            return false;
    }
    return true;
}
