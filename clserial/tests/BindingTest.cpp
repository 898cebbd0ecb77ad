// Binding real DLLs by name, and the directory scan shared by driver discovery and the list.
#include "CCLPort.h"
#include "OsPlatform.h"
#include "SerialScan.h"
#include "TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Counts the entry points that are bound. The list must name all twelve, or the full library's
// expected count of 12 fails.
int BoundCount(const CCLSerial& dll)
{
    const void* entries[] = {
        reinterpret_cast<const void*>(dll.clSerialInit),
        reinterpret_cast<const void*>(dll.clSerialRead),
        reinterpret_cast<const void*>(dll.clSerialWrite),
        reinterpret_cast<const void*>(dll.clSerialClose),
        reinterpret_cast<const void*>(dll.clFlushPort),
        reinterpret_cast<const void*>(dll.clGetNumBytesAvail),
        reinterpret_cast<const void*>(dll.clGetSupportedBaudRates),
        reinterpret_cast<const void*>(dll.clSetBaudRate),
        reinterpret_cast<const void*>(dll.clGetErrorText),
        reinterpret_cast<const void*>(dll.clGetManufacturerInfo),
        reinterpret_cast<const void*>(dll.clGetNumSerialPorts),
        reinterpret_cast<const void*>(dll.clGetSerialPortIdentifier),
    };
    int count = 0;
    // The comparison yields 0 or 1, so each pointer that is not null adds one.
    for (const void* entry : entries)
        count += entry != nullptr;
    return count;
}

// The one entry point found in this library must land in clGetNumSerialPorts, and a call through
// it must reach the library, which reports 3 ports.
TEST(ClBinding, OlderPortCountNameIsBoundInItsPlace)
{
    TestFolder folder;
    ASSERT_TRUE(folder.CopyLibrary("cltest_numports.dll", "clserold.dll"));
    {
        // The inner scope makes the port's destructor run before the last module lookup.
        CCLPort port;
        port.library = OsLoadLibrary((folder.Path() + "\\clserold.dll").c_str());
        ASSERT_NE(nullptr, port.library);
        // Loading alone gives no ownership; BindFunctions sets the flag.
        EXPECT_EQ(0, port.ownsLibrary);
        EXPECT_EQ(1, port.BindFunctions());
        EXPECT_EQ(1, port.ownsLibrary);
        EXPECT_EQ(1, BoundCount(port));
        ASSERT_NE(nullptr, port.clGetNumSerialPorts);
        CLUINT32 ports = 0;
        port.clGetNumSerialPorts(&ports);
        EXPECT_EQ(3u, ports);
        // GetModuleHandleA adds no reference, so it tests whether the library is loaded without
        // keeping it loaded.
        EXPECT_NE(nullptr, GetModuleHandleA("clserold.dll"));
    }
    EXPECT_EQ(nullptr, GetModuleHandleA("clserold.dll")) << "the destructor frees an owned library";
}

// BindFunctions returns 1 and takes ownership even when it finds no entry point, so ReleaseLibrary
// can still unload the DLL and clear both handle and flag.
TEST(ClBinding, DllWithoutStandardNamesIsBoundEmptyAndReleased)
{
    TestFolder folder;
    ASSERT_TRUE(folder.CopyLibrary("cltest_noexports.dll", "clsernone.dll"));
    CCLSerial dll;
    dll.library = OsLoadLibrary((folder.Path() + "\\clsernone.dll").c_str());
    ASSERT_NE(nullptr, dll.library);
    EXPECT_EQ(1, dll.BindFunctions());
    EXPECT_EQ(0, BoundCount(dll));
    dll.ReleaseLibrary();
    EXPECT_EQ(nullptr, dll.library);
    EXPECT_EQ(0, dll.ownsLibrary);
    EXPECT_EQ(nullptr, GetModuleHandleA("clsernone.dll"));
}

TEST(ClBinding, NewerPortCountNameWinsOverTheOlder)
{
    TestFolder folder;
    ASSERT_TRUE(folder.CopyLibrary("cltest_fullapi.dll", "clserfull.dll"));
    CCLSerial dll;
    dll.library = OsLoadLibrary((folder.Path() + "\\clserfull.dll").c_str());
    ASSERT_NE(nullptr, dll.library);
    dll.BindFunctions();
    EXPECT_EQ(12, BoundCount(dll));
    CLUINT32 ports = 0;
    dll.clGetNumSerialPorts(&ports);
    // The answer of 2 ports tells which port-count function was bound.
    EXPECT_EQ(2u, ports);
}

// Without BindFunctions the flag stays 0 and the destructor leaves the module loaded, so the test
// frees it with its own handle.
TEST(ClBinding, LibraryThatIsNotOwnedIsNotFreed)
{
    TestFolder folder;
    ASSERT_TRUE(folder.CopyLibrary("cltest_noexports.dll", "clserkept.dll"));
    HMODULE module = LoadLibraryA((folder.Path() + "\\clserkept.dll").c_str());
    ASSERT_NE(nullptr, module);
    {
        CCLSerial dll;
        dll.library = module; // loaded, not yet bound
    }
    EXPECT_EQ(module, GetModuleHandleA("clserkept.dll"));
    FreeLibrary(module);
}

// Holds a copy of what the visitor saw, because the scan releases the library right after the
// call.
struct Visit {
    SerialDllInfo info;
    bool boundDuringVisit;
};

// Keyed by file name: a DLL visited twice would leave one entry while the scan counts two, which
// the comparison in Scan would reveal.
void Record(CCLSerial& scanner, const char* fileName, const SerialDllInfo& info, void* context)
{
    auto* visits = static_cast<std::map<std::string, Visit>*>(context);
    (*visits)[fileName] = {info, scanner.library != nullptr && scanner.ownsLibrary == 1};
}

// Fills a folder with files that each exercise a rule of the scan, so the driver and lister tests
// can compare their results over the same content.
class ClScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.CopyLibrary("cltest_fullapi.dll", "clserfull.dll"));
        ASSERT_TRUE(folder.CopyLibrary("cltest_numports.dll", "clserold.dll"));
        ASSERT_TRUE(folder.CopyLibrary("cltest_noexports.dll", "clsernone.dll"));
        // Differs from the excluded clserzor.dll only in case, so the driver must still skip it.
        ASSERT_TRUE(folder.CopyLibrary("cltest_fullapi.dll", "clserZOR.dll"));
        // One letter longer than the excluded name; exclusion compares whole names, so this one is
        // visited.
        ASSERT_TRUE(folder.CopyLibrary("cltest_fullapi.dll", "clserzorx.dll"));
        // Has no entry points, but its name contains "clseredt" in another case, which brings in
        // the manufacturer text and, for the driver, one port.
        ASSERT_TRUE(folder.CopyLibrary("cltest_noexports.dll", "clserEDTx.dll"));
        // Can be loaded but does not match the clser pattern.
        ASSERT_TRUE(folder.CopyLibrary("cltest_fullapi.dll", "other.dll"));
        // Matches the pattern, but the loader refuses it.
        ASSERT_TRUE(folder.WriteText("clserbad.dll", "not a library"));
        ASSERT_TRUE(folder.MakeSubfolder("clserdir.dll"));
    }

    std::map<std::string, Visit> Scan(SerialScanUser user, CCLSerial& scanner)
    {
        std::map<std::string, Visit> visits;
        int count = ScanSerialDirectory(folder.Path().c_str(), user, scanner, Record, &visits);
        EXPECT_EQ(static_cast<int>(visits.size()), count);
        return visits;
    }

    TestFolder folder;
};

TEST_F(ClScan, DriverSkipsExcludedNamesDirectoriesAndWhatDoesNotLoad)
{
    CCLPort scanner;
    auto visits = Scan(SerialScanUser::Driver, scanner);
    std::string names;
    for (const auto& v : visits)
        names += v.first + " ";
    // The map sorts by character code, so the capital E comes before the lower-case names,
    // whatever order the scan used.
    EXPECT_EQ("clserEDTx.dll clserfull.dll clsernone.dll clserold.dll clserzorx.dll ", names);
    for (const auto& v : visits)
        EXPECT_TRUE(v.second.boundDuringVisit) << v.first;
    EXPECT_EQ(2u, visits["clserfull.dll"].info.portCount);
    EXPECT_STREQ("Test Maker", visits["clserfull.dll"].info.manufacturer);
    EXPECT_EQ(3u, visits["clserfull.dll"].info.version);
    EXPECT_EQ(3u, visits["clserold.dll"].info.portCount);
    EXPECT_EQ(0u, visits["clsernone.dll"].info.portCount);
    EXPECT_EQ(0u, visits["clsernone.dll"].info.version);
    EXPECT_STREQ("EDT, Inc.", visits["clserEDTx.dll"].info.manufacturer);
    EXPECT_EQ(1u, visits["clserEDTx.dll"].info.portCount);
    EXPECT_EQ(nullptr, scanner.library);
    EXPECT_EQ(nullptr, GetModuleHandleA("clserfull.dll")) << "every DLL is released after its visit";
}

TEST_F(ClScan, ListerShowsEveryLoadableSerialDll)
{
    CCLSerial scanner;
    auto visits = Scan(SerialScanUser::Lister, scanner);
    // The driver's five and clserZOR.dll, which only the driver excludes.
    EXPECT_EQ(6u, visits.size());
    EXPECT_EQ(1u, visits.count("clserZOR.dll"));
    // No version is reported, so the lister turns 0 into 1; the driver test expects 0 for the same
    // DLL.
    EXPECT_EQ(1u, visits["clsernone.dll"].info.version);
    EXPECT_EQ(0u, visits["clserEDTx.dll"].info.portCount);
    EXPECT_STREQ("EDT, Inc.", visits["clserEDTx.dll"].info.manufacturer);
}

TEST_F(ClScan, MissingOrOverlongDirectoryScansNothing)
{
    CCLSerial scanner;
    std::map<std::string, Visit> visits;
    EXPECT_EQ(
        0, ScanSerialDirectory((folder.Path() + "\\absent").c_str(), SerialScanUser::Lister, scanner, Record, &visits));
    // The 250 letters and the 11 characters of "\clser*.dll" already make 261, more than the 255 a
    // path buffer can hold.
    std::string longDir = folder.Path() + "\\" + std::string(250, 'd');
    EXPECT_EQ(0, ScanSerialDirectory(longDir.c_str(), SerialScanUser::Lister, scanner, Record, &visits));
    EXPECT_TRUE(visits.empty());
}

} // namespace
