// Authorizes a program in the Windows Firewall through the firewall's COM objects: the current
// profile's list of authorized applications gets an entry for the program unless it has an
// enabled one. Progress and failures are printed on standard output for the installer's log.
#include "Prepkit.h"

#include <windows.h>
#include <initguid.h>
#include <netfw.h>
#include <oleauto.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The wide work areas for the path and the name, terminator included.
const size_t kWideArea = 260;

void PrintFailure(const char* step, HRESULT hr)
{
    printf("%s failed: 0x%08lx\n", step, static_cast<unsigned long>(hr));
}

// A server that reports success without handing out its object is treated as failing that step.
// (Called after the step, never in the same expression: the object is read once the call returned.)
HRESULT CheckObject(HRESULT hr, const void* object)
{
    return SUCCEEDED(hr) && object == nullptr ? E_POINTER : hr;
}

// Makes a BSTR; an empty one also counts as failed where `allowEmpty` is false (a nameless
// entry would be listed without a name).
HRESULT MakeBstr(const wchar_t* text, bool allowEmpty, BSTR* out)
{
    *out = SysAllocString(text);
    if (*out != nullptr && (allowEmpty || SysStringLen(*out) > 0))
        return S_OK;
    SysFreeString(*out);
    *out = nullptr;
    PrintFailure("SysAllocString", E_OUTOFMEMORY);
    return E_OUTOFMEMORY;
}

HRESULT OpenFirewallProfile(INetFwProfile** profile)
{
    *profile = nullptr;
    INetFwMgr* manager = nullptr;
    INetFwPolicy* policy = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_NetFwMgr, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwMgr,
                                  reinterpret_cast<void**>(&manager));
    if (FAILED(hr = CheckObject(hr, manager))) {
        PrintFailure("CoCreateInstance", hr);
    } else if (hr = manager->get_LocalPolicy(&policy), FAILED(hr = CheckObject(hr, policy))) {
        PrintFailure("get_LocalPolicy", hr);
    } else if (hr = policy->get_CurrentProfile(profile), FAILED(hr = CheckObject(hr, *profile))) {
        PrintFailure("get_CurrentProfile", hr);
    }
    if (FAILED(hr) && *profile != nullptr) {
        (*profile)->Release();
        *profile = nullptr;
    }
    if (policy != nullptr)
        policy->Release();
    if (manager != nullptr)
        manager->Release();
    return hr;
}

HRESULT WindowsFirewallAppIsEnabled(INetFwProfile* profile, const wchar_t* path, BOOL* enabled)
{
    *enabled = FALSE;
    INetFwAuthorizedApplications* applications = nullptr;
    INetFwAuthorizedApplication* application = nullptr;
    BSTR pathBstr = nullptr;
    HRESULT hr = profile->get_AuthorizedApplications(&applications);
    if (FAILED(hr = CheckObject(hr, applications))) {
        PrintFailure("get_AuthorizedApplications", hr);
    } else if (SUCCEEDED(hr = MakeBstr(path, true, &pathBstr))) {
        VARIANT_BOOL on = VARIANT_FALSE;
        if (FAILED(applications->Item(pathBstr, &application)) || application == nullptr) {
            // Not on the list.
            hr = S_OK;
            printf("Authorized application %ls is disabled in the firewall.\n", path);
        } else if (FAILED(hr = application->get_Enabled(&on))) {
            PrintFailure("get_Enabled", hr);
        } else if (on != VARIANT_FALSE) {
            *enabled = TRUE;
            printf("Authorized application %ls is enabled in the firewall.\n", path);
        } else {
            printf("Authorized application %ls is disabled in the firewall.\n", path);
        }
    }
    SysFreeString(pathBstr);
    if (application != nullptr)
        application->Release();
    if (applications != nullptr)
        applications->Release();
    return hr;
}

HRESULT AddAuthorizedApplication(INetFwProfile* profile, const wchar_t* path, const wchar_t* name)
{
    BOOL enabled = FALSE;
    HRESULT hr = WindowsFirewallAppIsEnabled(profile, path, &enabled);
    if (FAILED(hr)) {
        PrintFailure("WindowsFirewallAppIsEnabled", hr);
        return hr;
    }
    if (enabled)
        return S_OK;

    INetFwAuthorizedApplications* applications = nullptr;
    INetFwAuthorizedApplication* application = nullptr;
    BSTR pathBstr = nullptr;
    BSTR nameBstr = nullptr;
    hr = profile->get_AuthorizedApplications(&applications);
    if (FAILED(hr = CheckObject(hr, applications))) {
        PrintFailure("get_AuthorizedApplications", hr);
    } else if (hr = CoCreateInstance(CLSID_NetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_INetFwAuthorizedApplication, reinterpret_cast<void**>(&application)),
               FAILED(hr = CheckObject(hr, application))) {
        PrintFailure("CoCreateInstance", hr);
    } else if (FAILED(hr = MakeBstr(path, true, &pathBstr))) {
        // printed by MakeBstr
    } else if (FAILED(hr = application->put_ProcessImageFileName(pathBstr))) {
        PrintFailure("put_ProcessImageFileName", hr);
    } else if (FAILED(hr = MakeBstr(name, false, &nameBstr))) {
        // printed by MakeBstr
    } else if (FAILED(hr = application->put_Name(nameBstr))) {
        PrintFailure("put_Name", hr);
    } else if (FAILED(hr = applications->Add(application))) {
        PrintFailure("Add", hr);
    } else {
        printf("Authorized application %ls is now enabled in the firewall.\n", path);
    }
    SysFreeString(pathBstr);
    SysFreeString(nameBstr);
    if (application != nullptr)
        application->Release();
    if (applications != nullptr)
        applications->Release();
    return hr;
}

// The C runtime's conversion into a work area; false when the text does not fit with its
// terminator or holds a sequence that is not valid in the current code page.
bool ToWide(const char* text, wchar_t (&wide)[kWideArea])
{
    size_t length = mbstowcs(wide, text, kWideArea);
    return length != static_cast<size_t>(-1) && length < kWideArea;
}

} // namespace

int PK_CALL FirewallAddApplication(const char* programPath, const char* name)
{
    wchar_t widePath[kWideArea];
    wchar_t wideName[kWideArea];
    if (programPath == nullptr || name == nullptr || !ToWide(programPath, widePath) || !ToWide(name, wideName))
        return 0;

    // A thread that already lives in a multithreaded apartment is served there and left as it was.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE)
        return 0;
    INetFwProfile* profile = nullptr;
    HRESULT hr = OpenFirewallProfile(&profile);
    if (SUCCEEDED(hr) && profile != nullptr)
        hr = AddAuthorizedApplication(profile, widePath, wideName);
    if (profile != nullptr)
        profile->Release();
    if (SUCCEEDED(init))
        CoUninitialize();
    return SUCCEEDED(hr) ? 1 : 0;
}
