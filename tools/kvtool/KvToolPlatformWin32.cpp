// kvtool's words, Ctrl-C, reads and writes at an offset, and the files it creates, for Windows.
#include "KvToolPlatform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <bcrypt.h>
#include <sddl.h>

// Both functions return static string literals that need no freeing.
const char* KvToolDriverLibraryName()
{
    return "Kvcore.dll";
}

const char* KvToolCalibrationSearchText()
{
    // The adjacent literals join into one string, and each doubled backslash prints once.
    return "the calibration directory is the registry value HKEY_LOCAL_MACHINE\\Software\\ZOR\\Halvex "
           "CalibrationFileDirectory, else %ZORCOMMON%\\CameraFiles, else the common documents folder's "
           "ZOR\\CameraFiles, else the system directory";
}

bool KvToolRandomBytes(unsigned char* out, size_t size)
{
    // The system's preferred generator needs no algorithm handle of ours.
    return size <= 0xFFFFFFFFu &&
           BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

namespace {

std::atomic<bool>* g_interrupted = nullptr;
std::atomic<bool> g_seen{false};

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || g_seen.exchange(true))
        return FALSE; // the system's handler ends the program
    g_interrupted->store(true);
    return TRUE;
}

} // namespace

void KvToolCatchInterrupt(std::atomic<bool>* flag)
{
    g_interrupted = flag;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

unsigned KvToolUsableProcessors()
{
    // The mask covers the process's processor group (64 processors at most).
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors != 0 ? unsigned(info.dwNumberOfProcessors) : 1;
}

namespace {

// The console's close, a logoff or a shutdown end the process when the handler returns: the
// handler waits instead, and the program's own end (its cameras closed) comes first; the system
// ends the process after its grace time whatever happens.
BOOL WINAPI OnConsoleStop(DWORD event)
{
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        g_interrupted->store(true);
        Sleep(INFINITE);
    }
    return OnConsoleControl(event);
}

} // namespace

void KvToolCatchStop(std::atomic<bool>* flag)
{
    g_interrupted = flag;
    SetConsoleCtrlHandler(OnConsoleStop, TRUE);
}

namespace {

// The system's words for the last error, without the closing full stop.
std::string LastErrorText()
{
    DWORD error = GetLastError();
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                       nullptr) == 0)
        std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(error));
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

HANDLE HandleOf(std::FILE* file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// Repeats call(done, chunk, &moved), one ReadFile or WriteFile of at most chunk bytes after the
// first `done` (they take at most a DWORD's bytes at a time), until size bytes have moved; false
// with the system's reason, or `none` when a call moves nothing (a read at the end of the file
// fails with ERROR_HANDLE_EOF, or reads nothing).
template <class Call>
bool MoveAll(size_t size, const char* none, std::string* reason, Call call)
{
    size_t done = 0;
    while (done < size) {
        const size_t left = size - done;
        DWORD moved = 0;
        const bool ok = call(done, left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left), &moved);
        if (!ok || moved == 0) {
            *reason = ok || GetLastError() == ERROR_HANDLE_EOF ? none : LastErrorText();
            return false;
        }
        done += moved;
    }
    return true;
}

} // namespace

// On a handle opened for synchronous use, ReadFile and WriteFile with an OVERLAPPED work at its
// offset and return when done; the C library's own position is left alone.
bool KvToolWriteAt(std::FILE* file, uint64_t offset, const void* data, size_t size, std::string* reason)
{
    HANDLE handle = HandleOf(file);
    const char* bytes = static_cast<const char*>(data);
    return MoveAll(size, "nothing was written", reason, [&](size_t done, DWORD chunk, DWORD* moved) {
        OVERLAPPED at = At(offset + done);
        return WriteFile(handle, bytes + done, chunk, moved, &at) != FALSE;
    });
}

bool KvToolReadAt(std::FILE* file, uint64_t offset, void* data, size_t size, std::string* reason)
{
    HANDLE handle = HandleOf(file);
    char* bytes = static_cast<char*>(data);
    return MoveAll(size, "the file ends first", reason, [&](size_t done, DWORD chunk, DWORD* moved) {
        OVERLAPPED at = At(offset + done);
        return ReadFile(handle, bytes + done, chunk, moved, &at) != FALSE;
    });
}

std::string KvToolAbsolutePath(const std::string& path)
{
    // The ANSI call keeps the text in the code page it came in; the C++ path library would read
    // it as that code page but give UTF-8 back.
    DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return "";
    std::string absolute(size, '\0');
    DWORD length = GetFullPathNameA(path.c_str(), size, &absolute[0], nullptr);
    if (length == 0 || length >= size)
        return "";
    absolute.resize(length);
    return absolute;
}

namespace {

// kvtool's paths are text of the system's code page, as the C library's fopen takes them.
std::wstring Wide(const std::string& text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// What an open handle is: a reparse point (a link), a device (NUL, CON, a pipe), or a plain file
// or folder of a disk.
KvToolFileKind KindOfHandle(HANDLE handle)
{
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return KvToolFileKind::Other;
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
        return KvToolFileKind::Other;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return KvToolFileKind::Link;
    return (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? KvToolFileKind::Folder : KvToolFileKind::Regular;
}

const char* NotReplaceable(KvToolFileKind kind)
{
    switch (kind) {
    case KvToolFileKind::Folder: return "it is a folder";
    case KvToolFileKind::Link: return "it is a link";
    case KvToolFileKind::Other: return "it is not a regular file (a device or a pipe)";
    default: return "";
    }
}

// "D:P(A;OICI;FA;;;SID)" for the user this process runs as: full access for that user alone,
// not inherited from the parent, and handed on to what is made inside.
std::string OwnerOnlyDescriptor()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "";
    char buffer[256] = {};
    DWORD size = 0;
    std::string descriptor;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        char* sid = nullptr;
        if (ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
            descriptor = std::string("D:P(A;OICI;FA;;;") + sid + ")";
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return descriptor;
}

} // namespace

bool KvToolKindOf(const std::string& path, KvToolFileKind* kind, std::string* reason)
{
    // The name itself, not what a link leads to.
    HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            *kind = KvToolFileKind::Missing;
            return true;
        }
        *reason = LastErrorText();
        return false;
    }
    *kind = KindOfHandle(handle);
    CloseHandle(handle);
    return true;
}

bool KvToolIdentityOf(const std::string& path, KvToolFileIdentity* identity)
{
    HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = GetFileInformationByHandle(handle, &info) != FALSE;
    CloseHandle(handle);
    if (!known)
        return false;
    identity->volume = info.dwVolumeSerialNumber;
    identity->index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return true;
}

std::FILE* KvToolCreateNew(const std::string& path, std::string* reason)
{
    const std::wstring wide = Wide(path);
    // CREATE_NEW fails on any existing name, a link included. A device name (NUL, CON) opens the
    // device instead, and is found by the handle's kind.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *reason = LastErrorText();
        return nullptr;
    }
    if (KindOfHandle(handle) != KvToolFileKind::Regular) {
        *reason = "it is not a regular file of a disk";
        CloseHandle(handle);
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        *reason = "no C library descriptor for it";
        CloseHandle(handle);
        DeleteFileW(wide.c_str());
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        *reason = "no C library stream for it";
        _close(fd);
        DeleteFileW(wide.c_str());
    }
    return file;
}

bool KvToolRenameSafely(const std::string& from, const std::string& to, bool replace, std::string* reason)
{
    const std::string what = "cannot rename " + from + " to " + to + ": ";
    if (replace) {
        KvToolFileKind kind;
        std::string why;
        if (!KvToolKindOf(to, &kind, &why)) {
            *reason = what + why;
            return false;
        }
        if (*NotReplaceable(kind) != '\0') {
            *reason = what + to + " exists and " + NotReplaceable(kind) + "; only a regular file is replaced";
            return false;
        }
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any existing name.
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return true;
    const DWORD error = GetLastError();
    *reason = what + (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
                          ? to + " exists (made while the output was written?)"
                          : LastErrorText());
    return false;
}

namespace {

std::string MakeFolder(const std::string& prefix, SECURITY_ATTRIBUTES* attributes, std::string* reason)
{
    char parent[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof parent, parent);
    if (length == 0 || length > MAX_PATH) {
        *reason = "no temporary folder: " + LastErrorText();
        return "";
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[8];
        if (!KvToolRandomBytes(random, sizeof random)) {
            *reason = "the system's random source gave nothing";
            return "";
        }
        static const char kDigits[] = "0123456789abcdef";
        std::string folder = std::string(parent) + prefix;
        for (unsigned char byte : random) {
            folder += kDigits[byte >> 4];
            folder += kDigits[byte & 15];
        }
        // Fails when the name exists, whatever it is: the folder is ours alone once made.
        if (CreateDirectoryA(folder.c_str(), attributes))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *reason = LastErrorText();
            return "";
        }
    }
    *reason = "every name tried exists";
    return "";
}

} // namespace

std::string KvToolMakePrivateFolder(const std::string& prefix, std::string* reason)
{
    // The folder's own access list names the user alone, whatever the temporary folder lets
    // others do.
    const std::string descriptor = OwnerOnlyDescriptor();
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    if (descriptor.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorA(
                                  descriptor.c_str(), SDDL_REVISION_1, &attributes.lpSecurityDescriptor, nullptr)) {
        *reason = "no access list for the user alone: " + LastErrorText();
        return "";
    }
    std::string made = MakeFolder(prefix, &attributes, reason);
    LocalFree(attributes.lpSecurityDescriptor);
    return made;
}

namespace {

// The path the system reached through the handle, lower case, without the "\\?\" prefix.
std::string FinalPath(HANDLE handle)
{
    char text[4 * MAX_PATH] = {};
    DWORD length = GetFinalPathNameByHandleA(handle, text, sizeof text, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof text)
        return "";
    std::string path(text, length);
    if (path.rfind("\\\\?\\", 0) == 0)
        path = path.substr(4);
    for (char& c : path)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return path;
}

// True when the file open at `file` is the entry `path` names in its folder, and not what a
// link there names: the system's own path of the file is its folder's plus its name. Links the
// handle's attributes do not show (those Wine sees in the Unix file system) are found so.
bool ReachedDirectly(HANDLE file, const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return false;
    HANDLE folder = CreateFileA(path.substr(0, slash).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    std::string expected = FinalPath(folder);
    CloseHandle(folder);
    std::string name = path.substr(slash + 1);
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string reached = FinalPath(file);
    return !expected.empty() && !reached.empty() && reached == expected + "\\" + name;
}

} // namespace

bool KvToolReadRegularFile(const std::string& path, std::string* content, std::string* reason)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it names, and the handle
    // then says it is one.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = LastErrorText();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(file, &information) || GetFileType(file) != FILE_TYPE_DISK ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !ReachedDirectly(file, path)) {
        CloseHandle(file);
        *reason = "it is a link or not a regular file";
        return false;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            *reason = LastErrorText();
            CloseHandle(file);
            return false;
        }
        if (got == 0)
            break;
        content->append(buffer, got);
    }
    CloseHandle(file);
    return true;
}
