// Where the image exports find calibration files under Windows: the registry value first, then
// "ZORCOMMON", the machine's documents folder and the system directory. The registry value,
// folders and files that the test makes outside its own folder are removed again at its end.
#include "ImageExportsFixture.h"

#include <windows.h>

namespace image_exports {
namespace {

// Both key paths are opened under HKEY_LOCAL_MACHINE, so the account that runs the tests needs
// write access there: without it SetCommonDocuments returns false and SetUp fails.
const char kHalvexKey[] = "Software\\ZOR\\Halvex";
const char kDirectoryValue[] = "CalibrationFileDirectory";
const char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCommonDocumentsValue[] = "Common Documents";

bool Exists(const std::string& path)
{
    return OsFileExists(path.c_str());
}

class ImageExportsWin32 : public ImageExports {
protected:
    // The registry value is cleared first because it would win over every other place. The
    // documents value must be read before it is replaced, or TearDown would restore the test's own
    // path.
    void SetUp() override
    {
        ClearRegistryDirectory();
        // The machine's documents folder is shared with every other test of the prefix (the
        // installer's leaves ZOR\CameraFiles there): the test points it at a folder of its own.
        m_hadCommonDocuments = ReadCommonDocuments(m_savedCommonDocuments, sizeof m_savedCommonDocuments);
        m_documents = root_.Path() + "\\Documents";
        MakeFolder(m_documents);
        ASSERT_TRUE(SetCommonDocuments(m_documents));
    }

    void TearDown() override
    {
        // Files go before folders because RemoveDirectoryA removes only empty ones, and reverse
        // order takes "Common\CameraFiles" before "Common". Entries the test has already deleted
        // just fail here, and the results are ignored.
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            DeleteFileA(it->c_str());
        for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
            RemoveDirectoryA(it->c_str());
        ClearRegistryDirectory();
        if (m_hadCommonDocuments)
            SetCommonDocuments(m_savedCommonDocuments);
    }

    static bool ReadCommonDocuments(char* value, DWORD size)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // One byte is held back so that the zeroed buffer still ends in a null when the stored
        // string has none.
        DWORD length = size - 1;
        bool ok = RegQueryValueExA(key, kCommonDocumentsValue, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                   &length) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    }

    static bool SetCommonDocuments(const std::string& folder)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            return false;
        // The size of REG_SZ data includes the terminating null, hence the + 1.
        bool ok = RegSetValueExA(key, kCommonDocumentsValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                 DWORD(folder.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    }

    // CreateDirectoryA makes only the last path component and fails on an existing folder, so
    // parents must be made first. Only folders created here are recorded, which keeps TearDown
    // away from older ones.
    void MakeFolder(const std::string& path)
    {
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path << " error " << GetLastError();
        m_folders.push_back(path);
    }

    // Hides the fixture's method of the same name to also record the path, since the system
    // directory is not removed with root_.
    void WriteMarkedFile(const std::string& folder, uint8_t marker)
    {
        ImageExports::WriteMarkedFile(folder, marker);
        m_files.push_back(folder + "\\" + FileName(kCamera));
    }

    void SetRegistryDirectory(const std::string& directory)
    {
        HKEY key;
        // RegCreateKeyExA also creates missing parent keys, which is why ClearRegistryDirectory
        // deals with "Software\ZOR" too.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHalvexKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        RegSetValueExA(key, kDirectoryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                       DWORD(directory.size() + 1));
        RegCloseKey(key);
    }

    static void ClearRegistryDirectory()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHalvexKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, kDirectoryValue);
            RegCloseKey(key);
        }
        // The keys go only when nothing else lives in them.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kHalvexKey);
        // Must follow the deletion of its subkey: RegDeleteKeyA refuses a key that still has
        // subkeys.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\ZOR");
    }

    // Files and folders outside the test's own folder (documents folder, system directory).
    std::vector<std::string> m_files, m_folders;
    std::string m_documents;
    char m_savedCommonDocuments[MAX_PATH] = {};
    bool m_hadCommonDocuments = false;
};

TEST_F(ImageExportsWin32, CalibrationDirectoryRules)
{
    // The values double as marker bytes, so DirectoryInUse returns the place that was read. kNone
    // matches its 0 for KV_ERROR_NO_BUFFER; its failures are negative and match none of them.
    enum { kNone = 0, kRegistry = 1, kZorCommon = 2, kDocuments = 3, kSystem = 4 };
    char systemFolder[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryA(systemFolder, sizeof systemFolder));
    const std::string documentsZor = m_documents + "\\ZOR"; // the test's own documents folder
    const std::string documentsFiles = documentsZor + "\\CameraFiles";
    // Checked before anything is written there, because WriteMarkedFile would replace such a file
    // and TearDown would delete it.
    if (Exists(std::string(systemFolder) + "\\" + FileName(kCamera)))
        GTEST_SKIP() << "a calibration file of camera " << kCamera << " lies in the system directory";

    const std::string registryFolder = root_.Path() + "\\Cal";
    const std::string common = root_.Path() + "\\Common";
    MakeFolder(registryFolder);
    MakeFolder(common);
    MakeFolder(common + "\\CameraFiles");
    MakeFolder(documentsZor);
    MakeFolder(documentsFiles);
    WriteMarkedFile(registryFolder, kRegistry);
    WriteMarkedFile(common + "\\CameraFiles", kZorCommon);
    WriteMarkedFile(documentsFiles, kDocuments);
    // From here all four places hold a file, so each result shows which place takes precedence.
    WriteMarkedFile(systemFolder, kSystem);

    zorCommon_.Set(common.c_str());
    SetRegistryDirectory(registryFolder + "\\");
    EXPECT_EQ(kRegistry, DirectoryInUse()) << "an existing registry folder, trailing backslash removed";
    SetRegistryDirectory(registryFolder);
    EXPECT_EQ(kRegistry, DirectoryInUse());
    SetRegistryDirectory(root_.Path() + "\\Missing\\");
    EXPECT_EQ(kZorCommon, DirectoryInUse()) << "a registry folder that does not exist is passed over";
    ClearRegistryDirectory();
    EXPECT_EQ(kZorCommon, DirectoryInUse()) << "ZORCOMMON\\CameraFiles";
    zorCommon_.Set((common + "\\").c_str());
    EXPECT_EQ(kZorCommon, DirectoryInUse()) << "ZORCOMMON with a trailing backslash";
    // The documents folder and the system directory still hold markers 3 and 4, so a result of 0
    // proves that the search ends at ZORCOMMON.
    zorCommon_.Set((root_.Path() + "\\Nowhere").c_str());
    EXPECT_EQ(kNone, DirectoryInUse()) << "ZORCOMMON\\CameraFiles is used whether or not it exists";
    zorCommon_.Set(("C:\\" + std::string(300, 'x')).c_str());
    EXPECT_EQ(kNone, DirectoryInUse()) << "a ZORCOMMON too long for a path names no folder, and no other is used";
    // 3 + 245 = 248 characters, and "\CameraFiles" adds 12 to make 260; MAX_PATH is 260 including
    // the null, so 259 is the longest that fits.
    zorCommon_.Set(("C:\\" + std::string(245, 'x')).c_str());
    EXPECT_EQ(kNone, DirectoryInUse()) << "no room for \\CameraFiles: no folder either";

    zorCommon_.Set(nullptr);
    EXPECT_EQ(kDocuments, DirectoryInUse()) << documentsFiles;
    // The folder must be empty before it can be removed. Unlike the one under ZORCOMMON, a missing
    // documents folder is passed over.
    DeleteFileA((documentsFiles + "\\" + FileName(kCamera)).c_str());
    RemoveDirectoryA(documentsFiles.c_str());
    EXPECT_EQ(kSystem, DirectoryInUse()) << "without " << documentsFiles << ": the system directory";
}

} // namespace
} // namespace image_exports
