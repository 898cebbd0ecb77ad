// ZORCOMMON, the machine Path and the documents folder, through the exports, against values set
// up in the test prefix's registry and put back afterwards.
#include "PkTestSupport.h"

#include <gtest/gtest.h>

namespace {

// UpdateEnvValue and UpdateEnvPath both write under this one key, so the tests for the two exports
// share it and differ only in the value name.
const char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

TEST(UpdateEnvValue, WritesZorcommonAsStringWithItsTerminator)
{
    ScopedRegValue value(HKEY_LOCAL_MACHINE, kEnvironmentKey, "ZORCOMMON");
    // The second argument is unused by the export; a nonzero pattern shows that the result does
    // not depend on it.
    EXPECT_EQ(1, Pk().pUpdateEnvValue("C:\\Users\\Public\\Documents\\ZOR", 0x7f7f7f7f));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(value.Read(&type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // Read hands back the stored bytes, so the expected text carries an explicit zero: a value
    // stored without its terminator would be one byte shorter and fail here.
    EXPECT_EQ(std::string("C:\\Users\\Public\\Documents\\ZOR") + '\0', data);
}

struct PathCase {
    const char* before;
    const char* entry;
    const char* folder;
    const char* after; // nullptr: the Path must not be written
};

// The Path is stored as REG_SZ before each case, so a rewrite shows as REG_EXPAND_SZ.
const PathCase kPathCases[] = {
    {"C:\\A;%ZORCOMMON%\\bin;C:\\B", "D:\\Cam\\bin", "bin", "C:\\A;C:\\B;D:\\Cam\\bin;"},
    {"C:\\A;D:\\Cam\\bin;C:\\B", "D:\\Cam\\bin", "bin", nullptr},
    {"C:\\A;C:\\Tools\\binx;C:\\B", "C:\\Tools\\bin", "bin", nullptr},
    {"C:\\A;%ZORCOMMON%\\bin", "C:\\A", "bin", "C:\\A;"},
    {"C:\\A;%ZORCOMMON%\\bin", "D:\\Cam", "bin", "C:\\A;D:\\Cam;"},
    {"C:\\A", "D:\\Cam", "bin", "C:\\A;D:\\Cam;"},
    {"C:\\A;", "D:\\Cam", "bin", "C:\\A;D:\\Cam;"},
    {"%ZORCOMMON%\\bin;%ZORCOMMON%\\bin;C:\\A", "C:\\A", "bin", "%ZORCOMMON%\\bin;C:\\A"},
    {"C:\\A;%ZORCOMMON%\\lib;C:\\B", "C:\\B", "bin", nullptr},
};

// In the first case the entry is absent: removing "%ZORCOMMON%\bin;" leaves "C:\A;C:\B", which
// needs a ';' before "D:\Cam\bin;" is added. In the fourth the entry is present and the old one is
// last, so the text is cut to "C:\A;" and nothing is appended. With two old entries only the first
// goes.
TEST(UpdateEnvPath, AddsTheEntryAndRemovesTheOldOne)
{
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(std::string("Path ") + c.before + ", entry " + c.entry + ", folder " + c.folder);
        // Declared inside the loop so that each case puts the real Path back before the next one
        // starts.
        ScopedRegValue path(HKEY_LOCAL_MACHINE, kEnvironmentKey, "Path");
        path.SetText(c.before, REG_SZ);
        EXPECT_EQ(1, Pk().pUpdateEnvPath(c.entry, c.folder, 0x7f7f7f7f));
        DWORD type = 0;
        std::string data;
        ASSERT_TRUE(path.Read(&type, &data));
        if (c.after == nullptr) {
            // Comparing the text alone would miss a rewrite with identical contents; the type that
            // is still REG_SZ rules that out.
            EXPECT_EQ(static_cast<DWORD>(REG_SZ), type) << "written although nothing needed changing";
            EXPECT_EQ(std::string(c.before) + '\0', data);
        } else {
            EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), type);
            EXPECT_EQ(std::string(c.after) + '\0', data);
        }
    }
}

TEST(UpdateEnvPath, MissingOrEmptyPathIsNotTouched)
{
    ScopedRegValue path(HKEY_LOCAL_MACHINE, kEnvironmentKey, "Path");
    path.Remove();
    EXPECT_EQ(0, Pk().pUpdateEnvPath("D:\\Cam", "bin", 0));
    DWORD type = 0;
    std::string data;
    // The refused call must not have created the value either.
    EXPECT_FALSE(path.Read(&type, &data));
    // Zero bytes of data, not even a terminator, which differs from a stored empty string.
    path.SetRaw(REG_EXPAND_SZ, "", 0);
    EXPECT_EQ(0, Pk().pUpdateEnvPath("D:\\Cam", "bin", 0));
    ASSERT_TRUE(path.Read(&type, &data));
    EXPECT_EQ(0u, data.size());
}

TEST(UpdateEnvPath, LongPathGetsTheEntryAppended)
{
    // The piece has 25 characters, so the loop ends at exactly 30000, far beyond the 260-byte work
    // areas that limit only the arguments.
    std::string before;
    while (before.size() < 30000)
        before += "C:\\Some\\Long\\Folder\\Name;";
    ScopedRegValue path(HKEY_LOCAL_MACHINE, kEnvironmentKey, "Path");
    // The old entry is last and has no ';', so its removal cuts the text back to before, which
    // already ends in ';' and needs no extra separator.
    path.SetText(before + "%ZORCOMMON%\\bin", REG_EXPAND_SZ);
    std::string entry(259, 'x');
    EXPECT_EQ(1, Pk().pUpdateEnvPath(entry.c_str(), "bin", 0));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(path.Read(&type, &data));
    EXPECT_EQ(before + entry + ";" + '\0', data);
}

// An entry or folder name that does not fit the 260-byte work areas would be cut and then match
// or add another folder: such calls are refused and the Path stays as it was.
TEST(UpdateEnvPath, TextsBeyondTheWorkAreasAreRefused)
{
    ScopedRegValue path(HKEY_LOCAL_MACHINE, kEnvironmentKey, "Path");
    path.SetText("C:\\A;%ZORCOMMON%\\bin", REG_SZ);
    std::string longEntry(260, 'x');
    std::string longFolder(248, 'b'); // "%ZORCOMMON%\" + 248 characters = 260: no room for the zero
    // 12 characters of "%ZORCOMMON%\" plus 247 make 259, which with the zero fills the 260 bytes.
    std::string fittingFolder(247, 'b');
    EXPECT_EQ(0, Pk().pUpdateEnvPath(longEntry.c_str(), "bin", 0));
    EXPECT_EQ(0, Pk().pUpdateEnvPath("D:\\Cam", longFolder.c_str(), 0));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(path.Read(&type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // "C:\A" is already listed and the long folder matches nothing, so success here means accepted
    // arguments, not a changed Path.
    EXPECT_EQ(1, Pk().pUpdateEnvPath("C:\\A", fittingFolder.c_str(), 0)) << "247 characters fit";
}

TEST(GetEnvAppDataPath, CopiesTheDocumentsFolderWhenItFits)
{
    ScopedRegValue documents(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Documents");
    const std::string folder = "C:\\Users\\Public\\Documents";
    documents.SetText(folder);

    std::vector<char> exact = Filled(folder.size() + 1, '\xff');
    EXPECT_EQ(1, Pk().pGetEnvAppDataPath(exact.data(), static_cast<int>(exact.size())));
    EXPECT_EQ(folder, std::string(exact.data()));

    std::vector<char> short1 = Filled(folder.size(), '\xff');
    EXPECT_EQ(0, Pk().pGetEnvAppDataPath(short1.data(), static_cast<int>(short1.size())));
    EXPECT_TRUE(Untouched(short1, '\xff')) << "a one-byte-short output is left as it was";

    // Larger than the 256-byte limit, so that the limit and not the output size decides the next
    // two results.
    std::vector<char> out = Filled(300, '\0');
    documents.SetText(std::string(255, 'd'));
    EXPECT_EQ(1, Pk().pGetEnvAppDataPath(out.data(), 300)) << "255 characters and the zero fit the 256-byte limit";
    documents.SetText(std::string(256, 'd'));
    out = Filled(300, '\0');
    EXPECT_EQ(0, Pk().pGetEnvAppDataPath(out.data(), 300));
    EXPECT_TRUE(Untouched(out, '\0'));
    documents.Remove();
    EXPECT_EQ(0, Pk().pGetEnvAppDataPath(out.data(), 300));
    EXPECT_TRUE(Untouched(out, '\0'));
}

} // namespace
