// The export table of Prepkit.dll: every name resolves, every export takes exactly its number of
// arguments, null pointers are refused, and the file carries the kit's version resource.
#include "PkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct ExportArity {
    const char* name;
    int arguments;
};

const ExportArity kExports[] = {
    {"UpdateEnvValue", 2},     {"UpdateEnvPath", 3},           {"GetEnvAppDataPath", 2},
    {"GetCameraFilesSrc", 4},  {"GetCameraFilesDst", 2},       {"GetWrongCalibFileNo", 0},
    {"IsNIDAQInstalled", 0},   {"IsNIIMAQInstalled", 2},       {"IsMatlabInstalled", 3},
    {"IsLabVIEWInstalled", 4}, {"IsCEAppMgrInstalled", 2},     {"IsTecplotInstalled", 2},
    {"IsSaperaInstalled", 2},  {"IsBitflowInstalled", 2},      {"IsVersionOK", 3},
    {"IsVarnelInstalled", 4},  {"IsVarnelDatabasePathSet", 2}, {"FirewallAddApplication", 2},
};

#if defined(__i386__)
// Pushes `count` zero arguments, calls `function` and returns how far the stack pointer after the
// call lies from where it was before the pushes: 0 when the callee removed exactly its own
// arguments, as stdcall requires. (esi is preserved by every Win32 callee.)
int StackDrift(FARPROC function, int count)
{
    int drift;
    __asm__ volatile("movl %%esp, %%esi\n\t"
                     "movl %[count], %%ecx\n\t"
                     "1:\n\t"
                     "testl %%ecx, %%ecx\n\t"
                     "jz 2f\n\t"
                     "pushl $0\n\t"
                     "decl %%ecx\n\t"
                     "jmp 1b\n\t"
                     "2:\n\t"
                     "call *%[function]\n\t"
                     "movl %%esp, %%eax\n\t"
                     "subl %%esi, %%eax\n\t"
                     "movl %%esi, %%esp\n\t"
                     : "=a"(drift)
                     : [function] "r"(function), [count] "g"(count)
                     : "ecx", "edx", "esi", "memory", "cc");
    return drift;
}
#endif

TEST(PrepkitExports, EveryNameResolvesUndecorated)
{
    HMODULE dll = PkModule();
    ASSERT_NE(nullptr, dll) << "Prepkit.dll beside the test program";
    for (const ExportArity& entry : kExports) {
        EXPECT_NE(nullptr, GetProcAddress(dll, entry.name)) << entry.name;
        char decorated[64];
        snprintf(decorated, sizeof decorated, "%s@%d", entry.name, entry.arguments * 4);
        EXPECT_EQ(nullptr, GetProcAddress(dll, decorated)) << decorated << " is exported";
    }
}

#if defined(__i386__)
// With zero in every argument each export refuses or answers harmlessly; what is checked is that
// it removes exactly its own arguments from the stack.
TEST(PrepkitExports, EachExportRemovesExactlyItsArguments)
{
    HMODULE dll = PkModule();
    ASSERT_NE(nullptr, dll);
    for (const ExportArity& entry : kExports) {
        FARPROC function = GetProcAddress(dll, entry.name);
        ASSERT_NE(nullptr, function) << entry.name;
        EXPECT_EQ(0, StackDrift(function, entry.arguments))
            << entry.name << " with " << entry.arguments << " arguments left the stack pointer off by that many bytes";
    }
}
#endif

// Each export called through a pointer of its own type, that is with exactly its arguments.
TEST(PrepkitExports, EachExportCalledWithItsArgumentCount)
{
    const PkExports& pk = Pk();
    char buffer[8] = "";
    EXPECT_EQ(0, pk.pUpdateEnvValue(nullptr, 0));
    EXPECT_EQ(0, pk.pUpdateEnvPath(nullptr, nullptr, 0));
    EXPECT_EQ(0, pk.pGetEnvAppDataPath(nullptr, 0));
    EXPECT_EQ(0, pk.pGetCameraFilesSrc(nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(0, pk.pGetCameraFilesDst(nullptr, 0));
    EXPECT_LE(0, pk.pGetWrongCalibFileNo());
    EXPECT_EQ(0, pk.pIsNIDAQInstalled());
    EXPECT_EQ(0, pk.pIsNIIMAQInstalled(buffer, 0));
    EXPECT_EQ(0, pk.pIsMatlabInstalled(nullptr, buffer, sizeof buffer));
    EXPECT_EQ(0, pk.pIsLabVIEWInstalled(0, nullptr, buffer, sizeof buffer));
    EXPECT_EQ(0, pk.pIsCEAppMgrInstalled(nullptr, 0));
    EXPECT_EQ(0, pk.pIsTecplotInstalled(nullptr, 0));
    EXPECT_EQ(0, pk.pIsSaperaInstalled(nullptr, 0));
    EXPECT_EQ(0, pk.pIsBitflowInstalled(nullptr, 0));
    EXPECT_EQ(1, pk.pIsVersionOK("2.01.05", "2.01.05", 0));
    EXPECT_EQ(0, pk.pIsVarnelInstalled(nullptr, nullptr, 0, 0));
    EXPECT_EQ(0, pk.pIsVarnelDatabasePathSet(nullptr, 0));
    EXPECT_EQ(0, pk.pFirewallAddApplication(nullptr, nullptr));
    EXPECT_STREQ("", buffer);
}

// A null pointer in any one position is refused with 0 and nothing is written through the others.
TEST(PrepkitExports, NullPointerInEachPositionIsRefused)
{
    const PkExports& pk = Pk();
    ScopedRegValue dst(HKEY_LOCAL_MACHINE, "Software\\ZOR\\Halvex", "CalibrationFileDirectory");
    dst.SetText("C:\\Cal");
    std::vector<char> out = Filled(64, '\x7f');
    std::vector<char> name = Filled(128, '\x7f');
    int version = 0x7f7f7f7f;

    EXPECT_EQ(0, pk.pGetCameraFilesDst(nullptr, 64));
    EXPECT_EQ(0, pk.pGetCameraFilesSrc(nullptr, out.data(), name.data(), 64));
    EXPECT_EQ(0, pk.pGetCameraFilesSrc("C:\\Setup\\x", nullptr, name.data(), 64));
    EXPECT_EQ(0, pk.pGetCameraFilesSrc("C:\\Setup\\x", out.data(), nullptr, 64));
    EXPECT_EQ(0, pk.pUpdateEnvPath("C:\\x", nullptr, 0));
    EXPECT_EQ(0, pk.pUpdateEnvPath(nullptr, "bin", 0));
    EXPECT_EQ(0, pk.pIsMatlabInstalled(&version, nullptr, 64));
    EXPECT_EQ(0, pk.pIsLabVIEWInstalled(0, &version, nullptr, 64));
    EXPECT_EQ(0, pk.pIsVarnelInstalled(out.data(), nullptr, 64, 0));
    EXPECT_EQ(0, pk.pIsVarnelInstalled(nullptr, out.data(), 64, 0));
    EXPECT_EQ(0, pk.pIsVersionOK(nullptr, "2.01.05", 0));
    EXPECT_EQ(0, pk.pIsVersionOK("2.01.05", nullptr, 0));
    EXPECT_EQ(0, pk.pFirewallAddApplication("C:\\x.exe", nullptr));
    EXPECT_EQ(0, pk.pFirewallAddApplication(nullptr, "x"));
    // A size of 0 or less leaves even a valid buffer alone.
    EXPECT_EQ(0, pk.pGetCameraFilesDst(out.data(), 0));
    EXPECT_EQ(0, pk.pGetCameraFilesDst(out.data(), -1));
    EXPECT_TRUE(Untouched(out, '\x7f'));
    EXPECT_TRUE(Untouched(name, '\x7f'));
    EXPECT_EQ(0x7f7f7f7f, version);
}

TEST(PrepkitExports, VersionResourceNamesTheLibrary)
{
    char path[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameA(PkModule(), path, sizeof path));
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_NE(0u, size);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info.data()));
    char* text = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904b0\\OriginalFilename",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_STREQ("Prepkit.dll", text);
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);
    EXPECT_EQ(static_cast<DWORD>(KV_EXPECT_MAJOR), HIWORD(fixed->dwFileVersionMS));
    EXPECT_EQ(static_cast<DWORD>(KV_EXPECT_MINOR), LOWORD(fixed->dwFileVersionMS));
}

} // namespace
