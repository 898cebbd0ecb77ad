// FirewallAddApplication against a firewall test double of our own (registered in the test
// prefix in place of the system's objects for the length of a test) to reach every branch, and
// once against the firewall objects the system itself provides.
#include "FirewallDouble.h"
#include "PkTestSupport.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

const char* const kFirewallClasses[] = {
    "{304CE942-6E39-40D8-943A-B913C40C9CD4}", // the firewall manager
    "{EC9846B3-2762-4A6B-A214-6ACB603462D2}", // an authorized-application entry
};

const char kPath[] = "C:\\Program Files\\Torvik\\kvtool.exe";
const char kName[] = "Torvik camera tool";

std::string Line(const char* format, const char* text)
{
    char line[512];
    snprintf(line, sizeof line, format, text);
    return line;
}

std::string Enabled(const char* path)
{
    return Line("Authorized application %s is enabled in the firewall.\n", path);
}
std::string Disabled(const char* path)
{
    return Line("Authorized application %s is disabled in the firewall.\n", path);
}
std::string NowEnabled(const char* path)
{
    return Line("Authorized application %s is now enabled in the firewall.\n", path);
}

// Registers the double for both classes (HKEY_LOCAL_MACHINE\Software\Classes, the class store
// COM reads, in this process's registry view) and puts the previous registration back after.
class FirewallDoubleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = PkProgramFolder() + "pkfirewall_double.dll";
        // Kept loaded by the test, so the double's state outlives COM's own use of it.
        module_ = LoadLibraryA(path.c_str());
        ASSERT_NE(nullptr, module_) << path;
        reset_ = reinterpret_cast<FwDoubleResetFn>(reinterpret_cast<void*>(GetProcAddress(module_, "FwDoubleReset")));
        getReport_ = reinterpret_cast<FwDoubleGetReportFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "FwDoubleGetReport")));
        ASSERT_NE(nullptr, reset_);
        ASSERT_NE(nullptr, getReport_);
        for (const char* clsid : kFirewallClasses) {
            std::string key = std::string("Software\\Classes\\CLSID\\") + clsid + "\\InprocServer32";
            registrations_.emplace_back(new ScopedRegValue(HKEY_LOCAL_MACHINE, key, nullptr));
            registrations_.back()->SetText(path);
            registrations_.emplace_back(new ScopedRegValue(HKEY_LOCAL_MACHINE, key, "ThreadingModel"));
            registrations_.back()->SetText("Both");
        }
    }

    void TearDown() override
    {
        registrations_.clear();
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    // Runs the export under `scenario` and returns its result, its printed lines and the report.
    int Run(const FwScenario& scenario, const char* path, const char* name, std::string* printed, FwReport* report)
    {
        reset_(&scenario);
        int result = -1;
        *printed = CaptureStdout([&] { result = Pk().pFirewallAddApplication(path, name); });
        getReport_(report);
        return result;
    }

    HMODULE module_ = nullptr;
    FwDoubleResetFn reset_ = nullptr;
    FwDoubleGetReportFn getReport_ = nullptr;
    std::vector<std::unique_ptr<ScopedRegValue>> registrations_;
};

struct BranchCase {
    const char* what;
    FwScenario scenario;
    const char* name;
    int result;
    std::string printed;
    int adds;
};

TEST_F(FirewallDoubleTest, EveryBranchPrintsItsLinesAndReleasesEverything)
{
    const HRESULT kCode = static_cast<HRESULT>(0x80070422); // the firewall service is not started
    const std::string failure = "0x80070422\n";
    const BranchCase cases[] = {
        {"enabled", {FW_STEP_NONE, S_OK, TRUE, TRUE}, kName, 1, Enabled(kPath), 0},
        {"disabled", {FW_STEP_NONE, S_OK, TRUE, FALSE}, kName, 1, Disabled(kPath) + NowEnabled(kPath), 1},
        {"not listed", {FW_STEP_NONE, S_OK, FALSE, FALSE}, kName, 1, Disabled(kPath) + NowEnabled(kPath), 1},
        {"empty name",
         {FW_STEP_NONE, S_OK, FALSE, FALSE},
         "",
         0,
         Disabled(kPath) + "SysAllocString failed: 0x8007000e\n",
         0},
        {"manager", {FW_STEP_CREATE_MANAGER, kCode, FALSE, FALSE}, kName, 0, "CoCreateInstance failed: " + failure, 0},
        {"policy", {FW_STEP_GET_LOCAL_POLICY, kCode, FALSE, FALSE}, kName, 0, "get_LocalPolicy failed: " + failure, 0},
        {"profile",
         {FW_STEP_GET_CURRENT_PROFILE, kCode, FALSE, FALSE},
         kName,
         0,
         "get_CurrentProfile failed: " + failure,
         0},
        {"collection for the check",
         {FW_STEP_GET_APPLICATIONS_CHECK, kCode, FALSE, FALSE},
         kName,
         0,
         "get_AuthorizedApplications failed: " + failure + "WindowsFirewallAppIsEnabled failed: " + failure,
         0},
        {"enabled flag",
         {FW_STEP_GET_ENABLED, kCode, TRUE, FALSE},
         kName,
         0,
         "get_Enabled failed: " + failure + "WindowsFirewallAppIsEnabled failed: " + failure,
         0},
        {"collection for the addition",
         {FW_STEP_GET_APPLICATIONS_ADD, kCode, FALSE, FALSE},
         kName,
         0,
         Disabled(kPath) + "get_AuthorizedApplications failed: " + failure,
         0},
        {"entry",
         {FW_STEP_CREATE_ENTRY, kCode, FALSE, FALSE},
         kName,
         0,
         Disabled(kPath) + "CoCreateInstance failed: " + failure,
         0},
        {"image file name",
         {FW_STEP_PUT_IMAGE_FILE_NAME, kCode, FALSE, FALSE},
         kName,
         0,
         Disabled(kPath) + "put_ProcessImageFileName failed: " + failure,
         0},
        {"name", {FW_STEP_PUT_NAME, kCode, FALSE, FALSE}, kName, 0, Disabled(kPath) + "put_Name failed: " + failure, 0},
        {"add", {FW_STEP_ADD, kCode, FALSE, FALSE}, kName, 0, Disabled(kPath) + "Add failed: " + failure, 0},
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed;
        FwReport report;
        EXPECT_EQ(c.result, Run(c.scenario, kPath, c.name, &printed, &report));
        EXPECT_EQ(c.printed, printed);
        EXPECT_EQ(c.adds, report.adds);
        EXPECT_EQ(0, report.liveObjects) << "objects left unreleased; trace: " << report.trace;
    }
}

// The objects are used in this order and released as soon as their step is done: the policy
// before the manager, the entry before the collection, the profile last.
TEST_F(FirewallDoubleTest, AdditionUsesAndReleasesTheObjectsInOrder)
{
    std::string printed;
    FwReport report;
    ASSERT_EQ(1, Run({FW_STEP_NONE, S_OK, TRUE, FALSE}, kPath, kName, &printed, &report));
    EXPECT_STREQ(
        "manager.create manager.get_LocalPolicy policy.get_CurrentProfile policy.free manager.free "
        "profile.get_AuthorizedApplications applications.Item listed.get_Enabled listed.free applications.free "
        "profile.get_AuthorizedApplications entry.create entry.put_ProcessImageFileName entry.put_Name "
        "applications.Add entry.free applications.free profile.free",
        report.trace);
    EXPECT_STREQ(L"C:\\Program Files\\Torvik\\kvtool.exe", report.itemPath);
    EXPECT_STREQ(L"C:\\Program Files\\Torvik\\kvtool.exe", report.imagePath);
    EXPECT_STREQ(L"Torvik camera tool", report.name);
}

// The wide work areas hold 259 characters and the terminator; longer texts are refused before
// the firewall is asked anything.
TEST_F(FirewallDoubleTest, PathsAndNamesBeyondTheWideAreaAreRefused)
{
    std::string longest = "C:\\" + std::string(252, 'p') + ".exe"; // 259 characters
    std::string tooLong = "C:\\" + std::string(253, 'p') + ".exe"; // 260
    std::string printed;
    FwReport report;
    EXPECT_EQ(
        1, Run({FW_STEP_NONE, S_OK, FALSE, FALSE}, longest.c_str(), std::string(259, 'n').c_str(), &printed, &report));
    EXPECT_EQ(Disabled(longest.c_str()) + NowEnabled(longest.c_str()), printed);
    EXPECT_EQ(0, Run({FW_STEP_NONE, S_OK, FALSE, FALSE}, tooLong.c_str(), kName, &printed, &report));
    EXPECT_EQ("", printed);
    EXPECT_STREQ("", report.trace);
    EXPECT_EQ(0, Run({FW_STEP_NONE, S_OK, FALSE, FALSE}, kPath, std::string(260, 'n').c_str(), &printed, &report));
    EXPECT_EQ("", printed);
}

// A thread without COM gets it for the call only; a thread of the multithreaded apartment is
// served there and stays initialized.
TEST_F(FirewallDoubleTest, ComIsInitializedForTheCallOnly)
{
    std::string printed;
    FwReport report;
    ASSERT_EQ(1, Run({FW_STEP_NONE, S_OK, TRUE, TRUE}, kPath, kName, &printed, &report));
    HRESULT after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(S_OK, after) << "the call left COM initialized on the thread";
    if (SUCCEEDED(after)) {
        ASSERT_EQ(1, Run({FW_STEP_NONE, S_OK, FALSE, FALSE}, kPath, kName, &printed, &report));
        EXPECT_EQ(Disabled(kPath) + NowEnabled(kPath), printed);
        EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED)) << "the apartment must stay";
        CoUninitialize();
        CoUninitialize();
    }
}

// The system's own firewall objects (under Wine: every call succeeds and no application is
// enabled, so the program is reported disabled and then added).
TEST(FirewallSystemObjects, ProgramIsAddedToTheCurrentProfile)
{
    int result = -1;
    std::string printed = CaptureStdout([&] { result = Pk().pFirewallAddApplication(kPath, kName); });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(printed == Disabled(kPath) + NowEnabled(kPath) || printed == Enabled(kPath)) << printed;
}

} // namespace
