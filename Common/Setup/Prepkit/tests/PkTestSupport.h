// What the Prepkit tests share: the exports resolved by name, and registry values, keys,
// environment variables and folders that a test sets up in the test prefix and that are put
// back as they were when the test ends.
#ifndef PKTESTSUPPORT_H
#define PKTESTSUPPORT_H

#include "Prepkit.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The exports, resolved from the Prepkit.dll beside the test program, each through a pointer of
// its own type.
struct PkExports {
    decltype(&::UpdateEnvValue) pUpdateEnvValue;
    decltype(&::UpdateEnvPath) pUpdateEnvPath;
    decltype(&::GetEnvAppDataPath) pGetEnvAppDataPath;
    decltype(&::GetCameraFilesSrc) pGetCameraFilesSrc;
    decltype(&::GetCameraFilesDst) pGetCameraFilesDst;
    decltype(&::GetWrongCalibFileNo) pGetWrongCalibFileNo;
    decltype(&::IsNIDAQInstalled) pIsNIDAQInstalled;
    decltype(&::IsNIIMAQInstalled) pIsNIIMAQInstalled;
    decltype(&::IsMatlabInstalled) pIsMatlabInstalled;
    decltype(&::IsLabVIEWInstalled) pIsLabVIEWInstalled;
    decltype(&::IsCEAppMgrInstalled) pIsCEAppMgrInstalled;
    decltype(&::IsTecplotInstalled) pIsTecplotInstalled;
    decltype(&::IsSaperaInstalled) pIsSaperaInstalled;
    decltype(&::IsBitflowInstalled) pIsBitflowInstalled;
    decltype(&::IsVersionOK) pIsVersionOK;
    decltype(&::IsVarnelInstalled) pIsVarnelInstalled;
    decltype(&::IsVarnelDatabasePathSet) pIsVarnelDatabasePathSet;
    decltype(&::FirewallAddApplication) pFirewallAddApplication;
};

// Loads Prepkit.dll by full path once; a missing export fails the calling test.
const PkExports& Pk();
HMODULE PkModule();

// Folder of the running test program, with a trailing backslash.
std::string PkProgramFolder();

// True when this process is a 32-bit one on 64-bit Windows.
bool PkTestRunsUnderWow64();

// One registry value, put back (or deleted again) at the end of the scope. `view` may add
// KEY_WOW64_64KEY or KEY_WOW64_32KEY. The key is created when missing and then removed again,
// with the parents that were created for it.
class ScopedRegValue {
public:
    ScopedRegValue(HKEY root, const std::string& subkey, const char* name, REGSAM view = 0);
    ~ScopedRegValue();
    ScopedRegValue(const ScopedRegValue&) = delete;
    ScopedRegValue& operator=(const ScopedRegValue&) = delete;

    void SetText(const std::string& text, DWORD type = REG_SZ);
    void SetRaw(DWORD type, const void* data, DWORD size);
    void Remove();
    // The value as stored now: false when it is missing.
    bool Read(DWORD* type, std::string* data) const;

private:
    HKEY root_;
    std::string subkey_;
    std::string name_;
    REGSAM view_;
    std::string createdTop_; // topmost key created for this value, removed at the end
    bool existed_ = false;
    DWORD savedType_ = 0;
    std::string saved_;
};

// A registry key created for the test (with its missing parents) and removed at the end. A key
// that existed already is left in place; subkeys created below it are the test's business.
class ScopedRegKey {
public:
    ScopedRegKey(HKEY root, const std::string& subkey, REGSAM view = 0);
    ~ScopedRegKey();
    ScopedRegKey(const ScopedRegKey&) = delete;
    ScopedRegKey& operator=(const ScopedRegKey&) = delete;

private:
    HKEY root_;
    REGSAM view_;
    std::string createdTop_;
};

// One variable of this process's environment, put back at the end of the scope.
class ScopedEnvVar {
public:
    explicit ScopedEnvVar(const char* name);
    ~ScopedEnvVar();
    ScopedEnvVar(const ScopedEnvVar&) = delete;
    ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

    void Set(const char* value);
    void Unset();

private:
    std::string name_;
    bool existed_ = false;
    std::string saved_;
};

// A fresh folder below the temporary folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Paths relative to the folder, with backslashes; parents are made as needed.
    std::string MakeFolder(const std::string& relative);
    std::string MakeFile(const std::string& relative);

private:
    std::string path_;
};

// Runs `call` and returns what was written to the C runtime's standard output meanwhile.
std::string CaptureStdout(const std::function<void()>& call);

// A buffer pre-filled with one byte value, to see exactly what a call writes.
std::vector<char> Filled(size_t size, char fill);
// The buffer still holds only the fill byte.
bool Untouched(const std::vector<char>& buffer, char fill);

#endif
