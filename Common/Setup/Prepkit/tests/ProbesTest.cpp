// The installed-software probes against registry keys and environment variables set up by each
// test and removed afterwards.
#include "PkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

const char kMatlabKey[] = "SOFTWARE\\MathWorks\\MATLAB";
const char kLabVIEWKey[] = "Software\\National Instruments\\LabVIEW\\CurrentVersion";
const char kVarnelKey[] = "Software\\ZOR\\Halvex\\CurrentVersion";

// The view in which a 32-bit process's "64-bit view" flag reads; a 64-bit process has one view.
REGSAM NativeView()
{
    return PkTestRunsUnderWow64() ? KEY_WOW64_64KEY : 0;
}

TEST(IsMatlabInstalled, HighestVersionNameWinsAndNamesTheRoot)
{
    // The guards are destroyed in reverse order, so the entries below the MATLAB key go before the
    // key itself.
    ScopedRegKey matlab(HKEY_LOCAL_MACHINE, kMatlabKey);
    ScopedRegValue root79(HKEY_LOCAL_MACHINE, std::string(kMatlabKey) + "\\7.9", "MATLABROOT");
    ScopedRegValue root710(HKEY_LOCAL_MACHINE, std::string(kMatlabKey) + "\\7.10", "MATLABROOT");
    ScopedRegValue rootR(HKEY_LOCAL_MACHINE, std::string(kMatlabKey) + "\\R2010a", "MATLABROOT");
    // Each root names a different folder, so the text returned tells which subkey won: 7.10 counts
    // as 710 and beats 709, though as a decimal or as text 7.9 would be higher. "R2010a" has no
    // leading number and must not win by its name.
    root79.SetText("C:\\MATLAB\\R2009b");
    root710.SetText("C:\\MATLAB\\R2010a");
    rootR.SetText("C:\\MATLAB\\wrong");

    int version = -1;
    std::vector<char> out = Filled(64, '\xff');
    EXPECT_EQ(1, Pk().pIsMatlabInstalled(&version, out.data(), 64));
    EXPECT_EQ(710, version);
    EXPECT_STREQ("C:\\MATLAB\\R2010a", out.data());

    // The root that does not fit, or is missing, is not reported: version and result stand.
    out = Filled(16, '\xff');
    version = -1;
    // The winning root has 16 characters and needs 17 bytes with its zero, so this buffer is one
    // byte short.
    EXPECT_EQ(1, Pk().pIsMatlabInstalled(&version, out.data(), 16));
    EXPECT_EQ(710, version);
    EXPECT_TRUE(Untouched(out, '\xff'));
    // The root of 7.9 is still registered and would fit, so the untouched buffer below shows that
    // the probe does not fall back to the root of a lower version.
    root710.Remove();
    out = Filled(64, '\xff');
    EXPECT_EQ(1, Pk().pIsMatlabInstalled(&version, out.data(), 64));
    EXPECT_TRUE(Untouched(out, '\xff'));
}

TEST(IsMatlabInstalled, EqualVersionsKeepTheFirstName)
{
    ScopedRegKey matlab(HKEY_LOCAL_MACHINE, kMatlabKey);
    // "7.010" and "7.10" both give 710. The test relies on the registry listing "7.010" first; a
    // later name then replaces it only with a strictly higher version.
    ScopedRegValue first(HKEY_LOCAL_MACHINE, std::string(kMatlabKey) + "\\7.010", "MATLABROOT");
    ScopedRegValue second(HKEY_LOCAL_MACHINE, std::string(kMatlabKey) + "\\7.10", "MATLABROOT");
    first.SetText("C:\\First");
    second.SetText("C:\\Second");
    int version = -1;
    char out[64] = "";
    EXPECT_EQ(1, Pk().pIsMatlabInstalled(&version, out, sizeof out));
    EXPECT_EQ(710, version);
    EXPECT_STREQ("C:\\First", out);
}

TEST(IsMatlabInstalled, NoVersionWritesZero)
{
    // The same buffer serves all three cases and is checked once at the end, so a write in any of
    // them is caught.
    std::vector<char> out = Filled(64, '\xff');
    int version = -1;
    EXPECT_EQ(0, Pk().pIsMatlabInstalled(&version, out.data(), 64)) << "no MATLAB key";
    // The version is set to 0 even when nothing is found, unlike the LabVIEW probe, which leaves
    // the caller's number alone when there is nothing to read.
    EXPECT_EQ(0, version);
    {
        ScopedRegKey matlab(HKEY_LOCAL_MACHINE, kMatlabKey);
        version = -1;
        EXPECT_EQ(0, Pk().pIsMatlabInstalled(&version, out.data(), 64)) << "no subkeys";
        EXPECT_EQ(0, version);
    }
    {
        // The first name has no leading number and the second overflows an int; both count as 0,
        // which is the same as no version.
        ScopedRegKey names(HKEY_LOCAL_MACHINE, std::string(kMatlabKey) + "\\R2010a");
        ScopedRegKey huge(HKEY_LOCAL_MACHINE, std::string(kMatlabKey) + "\\99999999999.5");
        version = -1;
        EXPECT_EQ(0, Pk().pIsMatlabInstalled(&version, out.data(), 64)) << "names without a usable number";
        EXPECT_EQ(0, version);
    }
    EXPECT_TRUE(Untouched(out, '\xff'));
}

struct LabVIEWCase {
    const char* path;    // nullptr: no "Path" value
    const char* version; // nullptr: no "Version" value
    int result;
    int versionNumber; // -1: not written
};

TEST(IsLabVIEWInstalled, PathDecidesVersionIsWrittenWhenReadable)
{
    // The number is the version times 100: "8.6" gives 860 and "2009" gives 200900. Text that is
    // no number gives 0, and so does "1e30", a valid number far too large for an int. The row
    // without a path still expects 850, because the version is written even when the result is 0.
    const LabVIEWCase cases[] = {
        {"C:\\LabVIEW 8.6", "8.6", 1, 860}, {nullptr, "8.5", 0, 850},      {"C:\\LabVIEW", "2009", 1, 200900},
        {"C:\\LabVIEW", nullptr, 1, -1},    {"C:\\LabVIEW", "beta", 1, 0}, {"C:\\LabVIEW", "1e30", 1, 0},
    };
    for (const LabVIEWCase& c : cases) {
        SCOPED_TRACE(std::string("Version ") + (c.version ? c.version : "(none)"));
        // A guard without SetText leaves its value absent, which is how the nullptr rows are made.
        // Both guards end with the iteration, so no row sees the values of the one before.
        ScopedRegValue path(HKEY_LOCAL_MACHINE, kLabVIEWKey, "Path");
        ScopedRegValue version(HKEY_LOCAL_MACHINE, kLabVIEWKey, "Version");
        if (c.path)
            path.SetText(c.path);
        if (c.version)
            version.SetText(c.version);
        int number = -1;
        std::vector<char> out = Filled(64, '\xff');
        EXPECT_EQ(c.result, Pk().pIsLabVIEWInstalled(0, &number, out.data(), 64));
        EXPECT_EQ(c.versionNumber, number);
        if (c.result == 1)
            EXPECT_STREQ(c.path, out.data());
        else
            EXPECT_TRUE(Untouched(out, '\xff'));
    }
    // With no key there is no version text either, so the number keeps its -1.
    int number = -1;
    char out[64];
    EXPECT_EQ(0, Pk().pIsLabVIEWInstalled(0, &number, out, sizeof out)) << "no key";
    EXPECT_EQ(-1, number);
}

// A 32-bit process reads the 64-bit LabVIEW only when asked to; a 64-bit process has one view.
TEST(IsLabVIEWInstalled, FlagSelectsTheNativeViewUnderWow64)
{
    ScopedRegValue path(HKEY_LOCAL_MACHINE, kLabVIEWKey, "Path", NativeView());
    path.SetText("C:\\LabVIEW64");
    int number = -1;
    char out[64] = "";
    EXPECT_EQ(1, Pk().pIsLabVIEWInstalled(1, &number, out, sizeof out));
    EXPECT_STREQ("C:\\LabVIEW64", out);
    // Under WOW64 the value was written to the 64-bit view only, so a call without the flag looks
    // in the 32-bit view and finds nothing. A 64-bit process finds it either way.
    EXPECT_EQ(PkTestRunsUnderWow64() ? 0 : 1, Pk().pIsLabVIEWInstalled(0, &number, out, sizeof out));
}

TEST(IsTecplotInstalled, FileAssociationThenHomeVariables)
{
    // The entries are addressed by index below (4 and 6), so a change of order here must be
    // carried over there.
    const char* const variables[] = {"Tec_Focus_2010", "Tec_Focus_2009", "Tec_Focus_2008", "TecFocusHome",
                                     "Tec100Home",     "Tec90Home",      "Tec80Home"};
    // The guards must live until the end of the test; all the variables are unset first so that a
    // Tecplot on the test machine cannot decide the result.
    std::vector<std::unique_ptr<ScopedEnvVar>> environment;
    for (const char* name : variables) {
        environment.emplace_back(new ScopedEnvVar(name));
        environment.back()->Unset();
    }
    std::vector<char> out = Filled(64, '\xff');
    EXPECT_EQ(0, Pk().pIsTecplotInstalled(out.data(), 64)) << "nothing registered";
    EXPECT_TRUE(Untouched(out, '\xff'));

    environment[4]->Set("C:\\Tec100\\"); // Tec100Home
    environment[6]->Set("C:\\Tec80");    // Tec80Home
    EXPECT_EQ(1, Pk().pIsTecplotInstalled(out.data(), 64));
    EXPECT_STREQ("C:\\Tec100\\bin\\", out.data()) << "the first variable defined, one backslash removed";
    out = Filled(14, '\xff');
    // "C:\Tec100\bin\" needs 15 bytes. The path from Tec80Home would fit 14 exactly, so the result
    // 0 also shows that a path too long does not send the probe on to the next variable.
    EXPECT_EQ(0, Pk().pIsTecplotInstalled(out.data(), 14)) << "one byte short";
    EXPECT_TRUE(Untouched(out, '\xff'));

    // The guard comes this late because the association outranks the variables, which are still
    // set: registered earlier, it would hide them from the checks above.
    ScopedRegValue command(HKEY_CLASSES_ROOT, "Tecplot.Document\\shell\\open\\command", nullptr);
    command.SetText("\"C:\\Tec\\bin\\tec360.exe\" \"%1\"");
    out = Filled(64, '\xff');
    EXPECT_EQ(1, Pk().pIsTecplotInstalled(out.data(), 64));
    // The command is cut at its last backslash, the one before tec360.exe. The opening quote is
    // part of the stored text and stays, so the result has a quote without its partner.
    EXPECT_STREQ("\"C:\\Tec\\bin", out.data()) << "the command up to the program's folder";
}

TEST(IsSaperaInstalled, VariableThenTwoRegistryKeys)
{
    ScopedEnvVar saperaDir("SAPERADIR");
    ScopedRegValue teledyne(HKEY_LOCAL_MACHINE, "Software\\Teledyne Dalsa\\Sapera LT", "TargetDir");
    ScopedRegValue coreco(HKEY_LOCAL_MACHINE, "Software\\Coreco\\Dalsa Coreco Sapera LT", "TargetDir");
    saperaDir.Unset();
    std::vector<char> out = Filled(64, '\xff');
    EXPECT_EQ(0, Pk().pIsSaperaInstalled(out.data(), 64));

    // The sources are added from the lowest rank to the highest, so each new one must displace the
    // result before it. A trailing backslash is dropped whether the folder comes from the registry
    // or the variable.
    coreco.SetText("E:\\Coreco\\");
    EXPECT_EQ(1, Pk().pIsSaperaInstalled(out.data(), 64));
    EXPECT_STREQ("E:\\Coreco", out.data());
    teledyne.SetText("E:\\Teledyne");
    EXPECT_EQ(1, Pk().pIsSaperaInstalled(out.data(), 64));
    EXPECT_STREQ("E:\\Teledyne", out.data());
    saperaDir.Set("D:\\Sapera\\");
    EXPECT_EQ(1, Pk().pIsSaperaInstalled(out.data(), 64));
    EXPECT_STREQ("D:\\Sapera", out.data()) << "the variable comes first";

    saperaDir.Unset();
    // The Coreco value is still set, so the untouched buffer shows that an empty TargetDir ends
    // the search: the result is 1, but no folder is written.
    teledyne.SetText("");
    out = Filled(64, '\xff');
    EXPECT_EQ(1, Pk().pIsSaperaInstalled(out.data(), 64)) << "an empty folder counts as present";
    EXPECT_TRUE(Untouched(out, '\xff'));
}

TEST(IsVersionOK, ComparesTheFiveDigits)
{
    // The result is 1 when the first version is at least the second: "3.00.00" against "2.99.99"
    // compares 30000 with 29999. A malformed text on either side gives 0, even when the other side
    // is as high as "9.99.99".
    struct {
        const char* a;
        const char* b;
        int result;
    } const cases[] = {
        {"2.01.05", "2.01.05", 1},
        {"2.01.04", "2.01.05", 0},
        {"3.00.00", "2.99.99", 1},
        {"2-01-05", "2.01.05", 1},
        {"2.01.05 beta", "2.01.04", 1},
        // Malformed texts: shorter than seven characters, or not a digit where one belongs.
        {"2.1.5", "1.00.00", 0},
        {"2.01.0", "1.00.00", 0},
        {"", "", 0},
        {"2.0a.05", "1.00.00", 0},
        {"9.99.99", "2.01.x5", 0},
        {"x.01.05", "1.00.00", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Pk().pIsVersionOK(c.a, c.b, 0x7f7f7f7f)) << c.a << " against " << c.b;
}

// Probes that copy one registry value: present, one byte short, and absent.
TEST(SimpleProbes, CopyTheValueWhenItFits)
{
    // Stored and expected text differ only for CEAPPMGR, whose program path is cut to its folder;
    // NIIMAQPATH keeps its trailing backslash. The ImgPath row needs a folder that exists, since
    // that probe refuses a missing one.
    struct {
        const char* name;
        std::function<int(char*, int)> probe;
        HKEY root;
        const char* key;
        const char* value; // nullptr: the key's default value
        const char* stored;
        const char* expected;
    } const cases[] = {
        {"IsNIIMAQInstalled", Pk().pIsNIIMAQInstalled, HKEY_LOCAL_MACHINE,
         "Software\\National Instruments\\NI-IMAQ for Windows 95/NT", "NIIMAQPATH", "C:\\NI\\IMAQ\\", "C:\\NI\\IMAQ\\"},
        {"IsCEAppMgrInstalled", Pk().pIsCEAppMgrInstalled, HKEY_LOCAL_MACHINE,
         "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE", nullptr,
         "C:\\Windows CE Tools\\CEAPPMGR.EXE", "C:\\Windows CE Tools"},
        {"IsBitflowInstalled", Pk().pIsBitflowInstalled, HKEY_LOCAL_MACHINE,
         "SYSTEM\\CurrentControlSet\\Services\\BitFlow", "BFConfigDir", "C:\\BitFlow\\Config", "C:\\BitFlow\\Config"},
        {"IsVarnelDatabasePathSet", Pk().pIsVarnelDatabasePathSet, HKEY_LOCAL_MACHINE, kVarnelKey, "ImgPath",
         "C:\\windows", "C:\\windows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> out = Filled(64, '\xff');
        {
            // The inner scope ends before the last check, so that a key without its value and no
            // key at all are tested separately.
            ScopedRegValue value(c.root, c.key, c.value);
            value.SetText(c.stored);
            // The size is taken from the expected text, not the stored one: for CEAPPMGR only the
            // shortened folder has to fit.
            int fits = static_cast<int>(strlen(c.expected) + 1);
            EXPECT_EQ(0, c.probe(out.data(), fits - 1)) << "one byte short";
            EXPECT_TRUE(Untouched(out, '\xff'));
            EXPECT_EQ(1, c.probe(out.data(), fits));
            EXPECT_STREQ(c.expected, out.data());
            out = Filled(64, '\xff');
            value.Remove();
            EXPECT_EQ(0, c.probe(out.data(), 64));
        }
        EXPECT_EQ(0, c.probe(out.data(), 64)) << "no key";
        EXPECT_TRUE(Untouched(out, '\xff'));
    }
}

TEST(IsNIDAQInstalled, VersionWithinTheLimit)
{
    ScopedRegValue version(HKEY_LOCAL_MACHINE, "Software\\National Instruments\\NI-DAQ\\CurrentVersion", "Version");
    EXPECT_EQ(0, Pk().pIsNIDAQInstalled());
    version.SetText("7.4.4");
    EXPECT_EQ(1, Pk().pIsNIDAQInstalled());
    // This probe has no caller's buffer, so the limit on the version's length is its own.
    version.SetText(std::string(254, '7'));
    EXPECT_EQ(1, Pk().pIsNIDAQInstalled()) << "254 characters and the zero fit 255 bytes";
    version.SetText(std::string(255, '7'));
    EXPECT_EQ(0, Pk().pIsNIDAQInstalled());
}

TEST(IsVarnelInstalled, AppPathDecidesVersionIsCopiedWhenReadable)
{
    ScopedRegValue appPath(HKEY_LOCAL_MACHINE, kVarnelKey, "AppPath");
    ScopedRegValue version(HKEY_LOCAL_MACHINE, kVarnelKey, "Version");
    std::vector<char> app = Filled(32, '\xff');
    std::vector<char> ver = Filled(32, '\xff');
    version.SetText("3.20.1");
    // The two values are read independently: without AppPath the result is 0, yet the version
    // still reaches its buffer. A caller must not take a filled version for an installed program.
    EXPECT_EQ(0, Pk().pIsVarnelInstalled(app.data(), ver.data(), 32, 0));
    EXPECT_TRUE(Untouched(app, '\xff'));
    EXPECT_STREQ("3.20.1", ver.data()) << "written even though the result is 0";

    appPath.SetText("C:\\Program Files\\Varnel");
    ver = Filled(32, '\xff');
    EXPECT_EQ(1, Pk().pIsVarnelInstalled(app.data(), ver.data(), 32, 0));
    EXPECT_STREQ("C:\\Program Files\\Varnel", app.data());
    EXPECT_STREQ("3.20.1", ver.data());

    app = Filled(32, '\xff');
    ver = Filled(32, '\xff');
    // One size holds for both buffers. AppPath has 23 characters and needs 24 bytes, while
    // "3.20.1" needs only 7, so the version is copied although the path is refused.
    EXPECT_EQ(0, Pk().pIsVarnelInstalled(app.data(), ver.data(), 23, 0)) << "AppPath one byte short";
    EXPECT_TRUE(Untouched(app, '\xff'));
    EXPECT_STREQ("3.20.1", ver.data());
}

TEST(IsVarnelInstalled, FlagAloneSelectsTheNativeView)
{
    ScopedRegValue appPath(HKEY_LOCAL_MACHINE, kVarnelKey, "AppPath", NativeView());
    appPath.SetText("C:\\Varnel64");
    char app[32] = "";
    char ver[32] = "";
    // No Version value is set here, so the result 1 rests on AppPath alone.
    EXPECT_EQ(1, Pk().pIsVarnelInstalled(app, ver, sizeof app, 1));
    EXPECT_STREQ("C:\\Varnel64", app);
    EXPECT_EQ(PkTestRunsUnderWow64() ? 0 : 1, Pk().pIsVarnelInstalled(app, ver, sizeof app, 0));
}

TEST(IsVarnelDatabasePathSet, MissingFolderIsNotSet)
{
    TempFolder temp;
    ScopedRegValue imgPath(HKEY_LOCAL_MACHINE, kVarnelKey, "ImgPath");
    imgPath.SetText(temp.Path() + "\\missing");
    // 300 bytes leave ample room for a temporary path, so the first result of 0 comes from the
    // missing folder and not from the size.
    std::vector<char> out = Filled(300, '\xff');
    EXPECT_EQ(0, Pk().pIsVarnelDatabasePathSet(out.data(), 300));
    EXPECT_TRUE(Untouched(out, '\xff'));
    // Only the folder's existence changes between the two calls; the same buffer and key now give
    // 1.
    imgPath.SetText(temp.Path());
    EXPECT_EQ(1, Pk().pIsVarnelDatabasePathSet(out.data(), 300));
    EXPECT_EQ(temp.Path(), std::string(out.data()));
}

} // namespace
