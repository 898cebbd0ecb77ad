// Calibration files on the installation source, their destination, and the count of files left
// in the folders of earlier installations: folders and files are made in a temporary folder,
// registry values in the test prefix, and all are removed afterwards.
#include "PkTestSupport.h"

#include <gtest/gtest.h>

namespace {

const char kHalvexKey[] = "Software\\ZOR\\Halvex";
const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

struct SourceCase {
    const char* input;  // relative to the temporary folder
    const char* folder; // expected folder output, relative to the temporary folder
    int result;
};

TEST(GetCameraFilesSrc, FolderFileAndPathWithoutParent)
{
    TempFolder temp;
    temp.MakeFile("Setup\\CameraFiles\\vemto_tq_00004711.dat");
    temp.MakeFolder("Setup\\Disk1");
    const SourceCase cases[] = {
        {"\\Setup\\Disk1\\", "\\Setup\\CameraFiles", 1},
        {"\\Setup\\setup.exe", "\\Setup\\CameraFiles", 1},
        {"\\Setup", "\\CameraFiles", 0},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.input);
        std::string input = temp.Path() + c.input;
        std::vector<char> folder = Filled(300, '\xff');
        std::vector<char> name = Filled(128, '\xff');
        EXPECT_EQ(c.result, Pk().pGetCameraFilesSrc(input.c_str(), folder.data(), name.data(), 300));
        EXPECT_EQ(temp.Path() + c.folder, std::string(folder.data()));
        if (c.result == 1)
            EXPECT_STREQ("vemto_tq_00004711.dat", name.data());
        else
            EXPECT_TRUE(Untouched(name, '\xff'));
    }
}

TEST(GetCameraFilesSrc, FoldersNamedLikeFilesAreNoFiles)
{
    TempFolder temp;
    temp.MakeFolder("Setup\\CameraFiles\\a.dat");
    temp.MakeFolder("Setup\\CameraFiles\\b.dat");
    std::vector<char> folder = Filled(300, '\xff');
    std::vector<char> name = Filled(128, '\xff');
    EXPECT_EQ(0, Pk().pGetCameraFilesSrc((temp.Path() + "\\Setup\\x.exe").c_str(), folder.data(), name.data(), 300));
    EXPECT_EQ(temp.Path() + "\\Setup\\CameraFiles", std::string(folder.data())) << "written whatever the search finds";
    EXPECT_TRUE(Untouched(name, '\xff'));
}

// A name that the installer's 128-byte buffer cannot hold is passed over for the next file.
TEST(GetCameraFilesSrc, NamesBeyondTheNameBufferArePassedOver)
{
    TempFolder temp;
    temp.MakeFile("CameraFiles\\" + std::string(124, 'n') + ".dat"); // 128 characters
    std::vector<char> folder = Filled(300, '\xff');
    std::vector<char> name = Filled(128, '\xff');
    std::string input = temp.Path() + "\\setup.exe";
    EXPECT_EQ(0, Pk().pGetCameraFilesSrc(input.c_str(), folder.data(), name.data(), 300));
    EXPECT_TRUE(Untouched(name, '\xff'));
    temp.MakeFile("CameraFiles\\" + std::string(123, 'm') + ".dat"); // 127 characters fit
    EXPECT_EQ(1, Pk().pGetCameraFilesSrc(input.c_str(), folder.data(), name.data(), 300));
    EXPECT_EQ(std::string(123, 'm') + ".dat", std::string(name.data()));
}

TEST(GetCameraFilesSrc, ResultsThatDoNotFitAreRefused)
{
    TempFolder temp;
    temp.MakeFile("CameraFiles\\a.dat");
    std::string input = temp.Path() + "\\setup.exe";
    std::string expected = temp.Path() + "\\CameraFiles";
    int fits = static_cast<int>(expected.size() + 1);

    std::vector<char> folder = Filled(300, '\xff');
    std::vector<char> name = Filled(128, '\xff');
    EXPECT_EQ(0, Pk().pGetCameraFilesSrc(input.c_str(), folder.data(), name.data(), fits - 1));
    EXPECT_TRUE(Untouched(folder, '\xff')) << "one byte short";
    EXPECT_TRUE(Untouched(name, '\xff'));
    EXPECT_EQ(1, Pk().pGetCameraFilesSrc(input.c_str(), folder.data(), name.data(), fits));
    EXPECT_EQ(expected, std::string(folder.data()));
    EXPECT_EQ('\xff', folder[expected.size() + 1]) << "nothing written past the terminator";

    // Source paths: at most 259 characters; the folder name must fit behind the parent.
    std::vector<char> out = Filled(300, '\xff');
    std::string longest = "C:\\" + std::string(243, 'p') + "\\setup.exe"; // 256: parent + \CameraFiles = 258
    std::string tooLong = "C:\\" + std::string(250, 'p') + "\\setup.exe"; // 263
    std::string noRoom = "C:\\" + std::string(249, 'p') + "\\s";          // 254: parent + \CameraFiles = 264
    EXPECT_EQ(0, Pk().pGetCameraFilesSrc(longest.c_str(), out.data(), name.data(), 300));
    EXPECT_EQ("C:\\" + std::string(243, 'p') + "\\CameraFiles", std::string(out.data()));
    out = Filled(300, '\xff');
    EXPECT_EQ(0, Pk().pGetCameraFilesSrc(tooLong.c_str(), out.data(), name.data(), 300));
    EXPECT_EQ(0, Pk().pGetCameraFilesSrc(noRoom.c_str(), out.data(), name.data(), 300));
    EXPECT_TRUE(Untouched(out, '\xff'));
}

TEST(GetCameraFilesDst, CopiesTheRegistryValueAsItIs)
{
    ScopedRegValue directory(HKEY_LOCAL_MACHINE, kHalvexKey, "CalibrationFileDirectory");
    directory.SetText("D:\\Missing\\Cal\\");
    std::vector<char> out = Filled(300, '\xff');
    EXPECT_EQ(1, Pk().pGetCameraFilesDst(out.data(), 300)) << "neither tested for existence nor trimmed";
    EXPECT_STREQ("D:\\Missing\\Cal\\", out.data());

    out = Filled(15, '\xff');
    EXPECT_EQ(0, Pk().pGetCameraFilesDst(out.data(), 15));
    EXPECT_TRUE(Untouched(out, '\xff')) << "one byte short";

    directory.SetText(std::string(260, 'c'));
    out = Filled(300, '\xff');
    EXPECT_EQ(0, Pk().pGetCameraFilesDst(out.data(), 300)) << "beyond the 260-byte limit";
    EXPECT_TRUE(Untouched(out, '\xff'));

    directory.Remove();
    EXPECT_EQ(0, Pk().pGetCameraFilesDst(out.data(), 300));
    EXPECT_TRUE(Untouched(out, '\xff'));
}

// The Common Files folders come from the registry; the test points them at folders of its own.
// A 64-bit process (and 32-bit Windows) has one Common Files folder, named by "CommonFilesDir";
// a WOW64 process reads "CommonFilesDir (x86)" and "CommonFilesDir" from the 64-bit view.
TEST(GetWrongCalibFileNo, CountsCalibrationNamesInTheOldFolders)
{
    bool wow64 = PkTestRunsUnderWow64();
    REGSAM view = wow64 ? KEY_WOW64_64KEY : 0;
    TempFolder native;
    TempFolder x86;
    ScopedRegValue nativeDir(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CommonFilesDir", view);
    ScopedRegValue x86Dir(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CommonFilesDir (x86)", view);
    nativeDir.SetText(native.Path());
    x86Dir.SetText(x86.Path());
    const int inSystemFolder = Pk().pGetWrongCalibFileNo();

    for (TempFolder* folder : {&native, &x86}) {
        folder->MakeFile("ZOR\\CameraFiles\\oldvemto_1.dat");
        folder->MakeFile("ZOR\\CameraFiles\\PELK_3.dat");
        folder->MakeFile("ZOR\\CameraFiles\\Vemto_1.dat");
        folder->MakeFile("ZOR\\CameraFiles\\vemto_2.txt");
        folder->MakeFolder("ZOR\\CameraFiles\\vemto_dir.dat");
    }
    EXPECT_EQ(inSystemFolder + (wow64 ? 4 : 2), Pk().pGetWrongCalibFileNo());

    // Values beyond the 260-byte limit leave their folder out.
    nativeDir.SetText(std::string(260, 'c'));
    x86Dir.SetText(std::string(260, 'c'));
    EXPECT_EQ(inSystemFolder, Pk().pGetWrongCalibFileNo());
}

} // namespace
