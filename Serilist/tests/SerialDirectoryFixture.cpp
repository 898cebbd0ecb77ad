/*
 * Sets up what a directory scan looks at and takes it away again: a temporary directory filled
 * with DLL copies, text files and folders, and a registry value that names a path. Both classes do
 * their set-up in the constructor and undo it in the destructor, working from what was recorded on
 * the way. Failures are kept as state or returned as false, not thrown.
 */
#include "SerialDirectoryFixture.h"

#include <windows.h>

#include <cstdio>

namespace {

const char kSerialKey[] = "Software\\cameralink";
const char kSerialValue[] = "CLSERIALPATH";

std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit is cut and reported with the full buffer size, so that length
    // counts as failure too.
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\'));
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write; it
    // also flushes, so its own failure counts.
    return std::fclose(file) == 0 && ok;
}

} // namespace

SerialDirectoryFixture::SerialDirectoryFixture(const char* tag)
{
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp)
        return;
    char name[MAX_PATH];
    // GetTempPathA ends its path with a backslash, so none is added: tag "scan" in process 42
    // gives "scan-42" below the temp folder.
    std::snprintf(name, sizeof name, "%s%s-%lu", temp, tag, GetCurrentProcessId());
    // An existing directory makes this fail and leaves m_directory empty, so the destructor does
    // not touch a directory this object did not create.
    if (!CreateDirectoryA(name, nullptr))
        return;
    m_directory = name;
}

SerialDirectoryFixture::~SerialDirectoryFixture()
{
    if (m_directory.empty())
        return;
    // RemoveDirectoryA removes empty directories only, hence files first, then folders, then the
    // directory itself.
    for (const std::string& file : m_files)
        DeleteFileA((m_directory + "\\" + file).c_str());
    for (const std::string& folder : m_folders)
        RemoveDirectoryA((m_directory + "\\" + folder).c_str());
    RemoveDirectoryA(m_directory.c_str());
}

bool SerialDirectoryFixture::AddDllCopy(const char* builtName, const char* fileName)
{
    std::string source = ProgramFolder() + "\\" + builtName;
    std::string target = m_directory + "\\" + fileName;
    // TRUE refuses to overwrite, so a name already present fails and is not recorded again.
    if (!CopyFileA(source.c_str(), target.c_str(), TRUE))
        return false;
    m_files.push_back(fileName);
    return true;
}

bool SerialDirectoryFixture::AddSimulatedGrabber(const char* fileName, const SimulatedGrabber& grabber)
{
    if (!AddDllCopy("clsersim.dll", fileName))
        return false;
    std::string config(fileName);
    // The settings file takes the DLL's base name: "clserabc.dll" gets "clserabc.ini".
    config = config.substr(0, config.find_last_of('.')) + ".ini";
    char text[512];
    std::snprintf(text, sizeof text, "[device]\r\nmanufacturer = %s\r\nversion = %u\r\nports = %u\r\n",
                  grabber.manufacturer, grabber.version, grabber.ports);
    return AddFile(config.c_str(), text);
}

bool SerialDirectoryFixture::AddFile(const char* fileName, const char* content)
{
    // Recorded before writing, so that a partly written file is removed as well.
    m_files.push_back(fileName);
    return WriteTextFile(m_directory + "\\" + fileName, content);
}

bool SerialDirectoryFixture::AddFolder(const char* folderName)
{
    if (!CreateDirectoryA((m_directory + "\\" + folderName).c_str(), nullptr))
        return false;
    m_folders.push_back(folderName);
    return true;
}

std::vector<std::string> SerialDirectoryFixture::EnumerationOrder() const
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // Returns names as the file system hands them out, unsorted, since the listing's rows follow
    // its file enumeration.
    HANDLE find = FindFirstFileA((m_directory + "\\clser*.dll").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(entry.cFileName);
    while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

SerialPathRegistryValue::SerialPathRegistryValue(const std::string& value)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSerialKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return;
    m_keyCreated = disposition == REG_CREATED_NEW_KEY;
    DWORD type = 0, size = 0;
    // The first query, without a buffer, yields only the size; the second fetches the bytes and
    // the type, which are kept raw so that any type of value can be put back.
    if (RegQueryValueExA(key, kSerialValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        m_oldData.resize(size);
        m_hadValue = RegQueryValueExA(key, kSerialValue, nullptr, &type, m_oldData.data(), &size) == ERROR_SUCCESS;
        m_oldType = type;
        m_oldData.resize(size);
    }
    // The stored size of a REG_SZ value includes the terminating null, hence the + 1.
    m_set = RegSetValueExA(key, kSerialValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
}

SerialPathRegistryValue::~SerialPathRegistryValue()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (m_hadValue)
        RegSetValueExA(key, kSerialValue, 0, m_oldType, m_oldData.data(), static_cast<DWORD>(m_oldData.size()));
    else
        RegDeleteValueA(key, kSerialValue);
    RegCloseKey(key);
    // The key goes only if the constructor created it. RegDeleteKeyA refuses a key that has gained
    // subkeys, so those survive.
    if (m_keyCreated)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSerialKey);
}
