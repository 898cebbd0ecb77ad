// The firewall test double (see FirewallDouble.h). Objects follow COM's rules: reference counted,
// destroyed at the last Release, which the trace records as "<object>.free".
#include "FirewallDouble.h"

#include <initguid.h>
#include <netfw.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// What the next run should meet: the step that fails and its code, then whether the program is
// listed and enabled. The objects read it at the moment of each call, so it must be set through
// FwDoubleReset before the library runs.
FwScenario g_scenario = {FW_STEP_NONE, S_OK, FALSE, FALSE};
FwReport g_report;
// Calls to get_AuthorizedApplications since the last reset; it tells the first call from later
// ones, which can fail separately.
int g_applicationsCalls = 0;

void Trace(const char* event)
{
    size_t used = strlen(g_report.trace);
    snprintf(g_report.trace + used, sizeof g_report.trace - used, "%s%s", used ? " " : "", event);
}

// The failure the scenario sets for this step, else S_OK.
HRESULT Outcome(FwStep step)
{
    // At most one step fails in a scenario. Callers test the code with SUCCEEDED or FAILED, so
    // failCode has to be a failing HRESULT for the step to count as failed.
    return g_scenario.failStep == step ? g_scenario.failCode : S_OK;
}

// Copies the text, because the BSTR belongs to the caller and may be freed after the call. A null
// BSTR is recorded as "(null)" to keep it apart from an empty text. The array reference makes the
// compiler insist on 300 elements.
void Remember(wchar_t (&into)[300], BSTR text)
{
    wcsncpy(into, text ? text : L"(null)", 299);
    // wcsncpy writes no terminator when the text has 299 characters or more.
    into[299] = L'\0';
}

// IUnknown and IDispatch for one interface; the firewall methods that the library never calls
// answer E_NOTIMPL.
template <class Interface>
class FwObject : public Interface {
public:
    // Only the pointer is kept, so name must outlive the object; the classes below pass string
    // literals.
    explicit FwObject(const char* name) : name_(name) { ++g_report.liveObjects; }
    // Virtual because Release deletes through this base, and the COM interfaces declare no virtual
    // destructor of their own. The live count drops here, so a reference that is never released
    // shows up in the report as an object still alive.
    virtual ~FwObject()
    {
        char event[64];
        snprintf(event, sizeof event, "%s.free", name_);
        Trace(event);
        --g_report.liveObjects;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        // One pointer serves all three identifiers, since the interface derives from IDispatch and
        // that from IUnknown in a single line.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = static_cast<Interface*>(this);
            // The pointer handed out is a new reference that the caller must release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        // Uses the local copy, because after the delete the member no longer exists.
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

private:
    const char* name_;
    // Starts at 1 for whoever creates the object; the getters pass that reference on through their
    // out parameter without a further AddRef.
    LONG references_ = 1;
};

// Plays two parts: the "listed" entry that Item finds, asked whether it is enabled, and the new
// "entry" that the factory creates, given its name and path.
class FwApplication : public FwObject<INetFwAuthorizedApplication> {
public:
    FwApplication(const char* name, BOOL enabled) : FwObject(name), enabled_(enabled) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override
    {
        Trace("entry.put_Name");
        // Recorded before the outcome is decided, so the report holds the text even when this step
        // is set to fail.
        Remember(g_report.name, name);
        return Outcome(FW_STEP_PUT_NAME);
    }
    HRESULT STDMETHODCALLTYPE get_ProcessImageFileName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR path) override
    {
        Trace("entry.put_ProcessImageFileName");
        Remember(g_report.imagePath, path);
        return Outcome(FW_STEP_PUT_IMAGE_FILE_NAME);
    }
    HRESULT STDMETHODCALLTYPE get_IpVersion(NET_FW_IP_VERSION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IpVersion(NET_FW_IP_VERSION) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Scope(NET_FW_SCOPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Scope(NET_FW_SCOPE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override
    {
        Trace("listed.get_Enabled");
        // On failure the output is left unwritten, so the caller sees whatever it had put there.
        HRESULT hr = Outcome(FW_STEP_GET_ENABLED);
        if (SUCCEEDED(hr))
            *enabled = enabled_ ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL) override { return E_NOTIMPL; }

private:
    BOOL enabled_;
};

class FwApplications : public FwObject<INetFwAuthorizedApplications> {
public:
    FwApplications() : FwObject("applications") {}
    HRESULT STDMETHODCALLTYPE get_Count(LONG*) override { return E_NOTIMPL; }
    // Takes no reference and keeps no list: the new entry is freed by its creator's last Release,
    // and a later Item still answers from the scenario alone.
    HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication*) override
    {
        Trace("applications.Add");
        HRESULT hr = Outcome(FW_STEP_ADD);
        if (SUCCEEDED(hr))
            ++g_report.adds;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Remove(BSTR) override { return E_NOTIMPL; }
    // The path is recorded but not compared, so the scenario's listed flag decides the answer for
    // whatever program is asked about.
    HRESULT STDMETHODCALLTYPE Item(BSTR path, INetFwAuthorizedApplication** application) override
    {
        Trace("applications.Item");
        Remember(g_report.itemPath, path);
        *application = nullptr;
        // A program that is not listed is an error code, 0x80070002, and not S_OK with a null
        // pointer.
        if (!g_scenario.listed)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *application = new FwApplication("listed", g_scenario.enabled);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
};

class FwProfile : public FwObject<INetFwProfile> {
public:
    FwProfile() : FwObject("profile") {}
    HRESULT STDMETHODCALLTYPE get_Type(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FirewallEnabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FirewallEnabled(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ExceptionsNotAllowed(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ExceptionsNotAllowed(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_RemoteAdminSettings(INetFwRemoteAdminSettings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IcmpSettings(INetFwIcmpSettings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_GloballyOpenPorts(INetFwOpenPorts**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Services(INetFwServices**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AuthorizedApplications(INetFwAuthorizedApplications** applications) override
    {
        Trace("profile.get_AuthorizedApplications");
        *applications = nullptr;
        // The counter rises whether or not the step fails: call 1 is the check whether the program
        // is listed, call 2 and later belong to adding it. Each success creates a separate object
        // that needs its own Release.
        HRESULT hr =
            Outcome(++g_applicationsCalls == 1 ? FW_STEP_GET_APPLICATIONS_CHECK : FW_STEP_GET_APPLICATIONS_ADD);
        if (SUCCEEDED(hr))
            *applications = new FwApplications();
        return hr;
    }
};

// Middle link of the chain manager, policy, profile, applications. Each getter creates a fresh
// child that holds no reference to its parent, so parents may be released first and each object's
// end depends on its own count only.
class FwPolicy : public FwObject<INetFwPolicy> {
public:
    FwPolicy() : FwObject("policy") {}
    HRESULT STDMETHODCALLTYPE get_CurrentProfile(INetFwProfile** profile) override
    {
        Trace("policy.get_CurrentProfile");
        *profile = nullptr;
        // The output is already null at this point, so a failed step never leaves a stale pointer
        // with the caller.
        HRESULT hr = Outcome(FW_STEP_GET_CURRENT_PROFILE);
        if (SUCCEEDED(hr))
            *profile = new FwProfile();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetProfileByType(NET_FW_PROFILE_TYPE, INetFwProfile**) override { return E_NOTIMPL; }
};

class FwManager : public FwObject<INetFwMgr> {
public:
    FwManager() : FwObject("manager") {}
    HRESULT STDMETHODCALLTYPE get_LocalPolicy(INetFwPolicy** policy) override
    {
        Trace("manager.get_LocalPolicy");
        *policy = nullptr;
        HRESULT hr = Outcome(FW_STEP_GET_LOCAL_POLICY);
        if (SUCCEEDED(hr))
            *policy = new FwPolicy();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE get_CurrentProfileType(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RestoreDefaults() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsPortAllowed(BSTR, NET_FW_IP_VERSION, LONG, BSTR, NET_FW_IP_PROTOCOL, VARIANT*,
                                            VARIANT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE IsIcmpTypeAllowed(NET_FW_IP_VERSION, BSTR, BYTE, VARIANT*, VARIANT*) override
    {
        return E_NOTIMPL;
    }
};

// One class factory per published class; not counted among the firewall objects.
class FwFactory : public IClassFactory {
public:
    explicit FwFactory(bool manager) : manager_(manager) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factories are static objects that must never be deleted, so the counts are fixed,
    // nonzero numbers and QueryInterface above need not call AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        Trace(manager_ ? "manager.create" : "entry.create");
        HRESULT hr = Outcome(manager_ ? FW_STEP_CREATE_MANAGER : FW_STEP_CREATE_ENTRY);
        // A creation set to fail makes no object, so neither the live count nor a ".free" event
        // shows one.
        if (FAILED(hr))
            return hr;
        // The two classes have no common type that the conditional could choose by itself, hence
        // the casts.
        IUnknown* object = manager_ ? static_cast<IUnknown*>(new FwManager())
                                    : static_cast<IUnknown*>(new FwApplication("entry", FALSE));
        hr = object->QueryInterface(iid, out);
        // Gives up the creator's reference: after a successful QueryInterface the count goes from
        // 2 to 1, which the caller owns; after a failed one it goes from 1 to 0 and the object is
        // destroyed.
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    bool manager_;
};

FwFactory g_managerFactory(true);
FwFactory g_entryFactory(false);

} // namespace

extern "C" {

// COM's way in: the class identifier picks the factory, whose CreateInstance then makes the first
// object of a chain or a new entry.
HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (IsEqualCLSID(clsid, CLSID_NetFwMgr))
        return g_managerFactory.QueryInterface(iid, out);
    if (IsEqualCLSID(clsid, CLSID_NetFwAuthorizedApplication))
        return g_entryFactory.QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The test keeps the double loaded itself, so its state outlives COM's use of it.
HRESULT WINAPI DllCanUnloadNow(void)
{
    return S_FALSE;
}

void FwDoubleReset(const FwScenario* scenario)
{
    g_scenario = *scenario;
    // Objects still alive from an earlier run keep counting. If one were alive and the count were
    // cleared to 0, its later release would make it -1 and hide a leak elsewhere.
    int live = g_report.liveObjects;
    memset(&g_report, 0, sizeof g_report);
    g_report.liveObjects = live;
    // Without this the next run's first call would be taken for the adding step.
    g_applicationsCalls = 0;
}

// Hands out a snapshot; objects released afterwards change the double's own report but not this
// copy, so call it once the library has returned.
void FwDoubleGetReport(FwReport* report)
{
    *report = g_report;
}

} // extern "C"
