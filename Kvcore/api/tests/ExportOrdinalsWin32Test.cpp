// The export table of Kvcore.dll: every ordinal names its function (a Windows notion; the Linux
// library exports by name only).
#include "Kvcore.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Index i holds the name of ordinal i + 1, so the order of the rows matters: KvOpenCamera at index
// 4 is ordinal 5.
const char* const kExportNames[19] = {
    "KvGetVersion",
    "KvLoadDriver",
    "KvUnloadDriver",
    "KvEnumCameras",
    "KvOpenCamera",
    "KvCloseCamera",
    "KvGetCameraInfo",
    "KvGetParameterAttribute",
    "KvGetParameter",
    "KvSetParameter",
    "KvSendCommand",
    "KvImageOpen",
    "KvImageClose",
    "KvImageCorrectData",
    "KvImageGetCorrectionBuffer",
    "KvGetSystemParameter",
    "KvSetSystemParameter",
    "KvGetStatus",
    "KvReadWriteEEPROM",
};

TEST(KvcoreExports, EveryOrdinalResolvesToTheNamedFunction)
{
    // Finds the DLL only if the process has loaded it already; this call loads nothing.
    HMODULE dll = GetModuleHandleA("Kvcore.dll");
    ASSERT_NE(nullptr, dll);
    for (int ordinal = 1; ordinal <= 19; ++ordinal) {
        // GetProcAddress takes a pointer value that fits in the low 16 bits as an ordinal, not as
        // a name.
        FARPROC byOrdinal = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
        FARPROC byName = GetProcAddress(dll, kExportNames[ordinal - 1]);
        // Without this check, two failed lookups would compare equal below and pass.
        EXPECT_NE(nullptr, byName) << kExportNames[ordinal - 1];
        EXPECT_EQ(byName, byOrdinal) << "ordinal " << ordinal << " is not " << kExportNames[ordinal - 1];
    }
    // Ordinal 20 lies just past the table, so one more export there fails the test.
    EXPECT_EQ(nullptr, GetProcAddress(dll, MAKEINTRESOURCEA(20)));
}

} // namespace
