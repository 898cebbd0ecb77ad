// The test-support seam: what the tests of the exports ask of the operating system beyond the
// production seam (OsPlatform.h: paths, loading libraries, file existence) and the standard
// library (folders and files through std::filesystem). One implementation per platform, chosen
// by the build: TestPlatformWin32.cpp for the Windows trees, TestPlatformPosix.cpp natively.
#pragma once

#include <cstdint>
#include <string>

// The folder of the running test program: the build puts the libraries under test beside it.
std::string TestProgramFolder();

// The process id, to name folders that no other test process uses at the same time.
unsigned long TestProcessId();

// Sets (value not null) or removes a variable of the process environment, where the driver
// reads it: the environment block of Win32 (GetEnvironmentVariableA), the C library's
// environment under Linux (getenv).
void TestSetEnvironment(const char* name, const char* value);

// The variable's value into value with true; false when it is not set.
bool TestGetEnvironment(const char* name, std::string* value);

// True when the library file at `path` is loaded into the process. Windows knows a loaded module
// by its file name (one copy per name), so any folder's copy of that name counts; Linux knows it
// by its path and file, so only that copy counts. Nothing is loaded.
bool TestLibraryLoaded(const std::string& path);

// The address of `symbol` in the loaded library at `path` (found as TestLibraryLoaded finds it);
// null when it is not loaded or does not export the name. No reference is taken: the address is
// good while whoever loaded the library keeps it loaded.
void* TestLoadedSymbol(const std::string& path, const char* symbol);

// What a process holds of the system, for the tests of long use: both must come back to their
// level once the driver has given back what it took.
struct TestProcessFigures {
    uint64_t handles;      // Win32: open handles; Linux: open file descriptors
    uint64_t privateBytes; // Win32: private commit; Linux: private resident memory (under
                           // AddressSanitizer: the heap's live bytes, as the sanitizer counts them)
};
TestProcessFigures TestMeasureProcess();
