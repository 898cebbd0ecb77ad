// The test-support seam under Win32 (and Wine).
#include "TestPlatform.h"

#include <windows.h>
#include <psapi.h>

namespace {

// The loader names a module by its file name: "C:\...\clserbit.dll" is "clserbit.dll".
std::string TestFileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Counts the process's open handles by asking about every handle value in turn: Wine answers
// GetProcessHandleCount with 0, so the count is taken the way that works everywhere.
uint64_t TestCountHandles()
{
    uint64_t count = 0;
    DWORD flags = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    return count;
}

} // namespace

std::string TestProgramFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, length);
    return program.substr(0, program.find_last_of('\\'));
}

unsigned long TestProcessId()
{
    return GetCurrentProcessId();
}

void TestSetEnvironment(const char* name, const char* value)
{
    SetEnvironmentVariableA(name, value);
}

bool TestGetEnvironment(const char* name, std::string* value)
{
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0)
        return false;
    std::string text(needed, '\0');
    const DWORD length = GetEnvironmentVariableA(name, &text[0], needed);
    text.resize(length);
    *value = text;
    return true;
}

bool TestLibraryLoaded(const std::string& path)
{
    return GetModuleHandleA(TestFileNameOf(path).c_str()) != nullptr;
}

void* TestLoadedSymbol(const std::string& path, const char* symbol)
{
    HMODULE module = GetModuleHandleA(TestFileNameOf(path).c_str());
    return module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, symbol)) : nullptr;
}

TestProcessFigures TestMeasureProcess()
{
    TestProcessFigures figures{};
    figures.handles = TestCountHandles();
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // Private commit; Wine reports it as the page-file usage and leaves PrivateUsage 0.
    figures.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return figures;
}
