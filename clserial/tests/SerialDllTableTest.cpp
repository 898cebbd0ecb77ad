// The known serial DLL table, the excluded names and what a scan asks every DLL.
#include "ClText.h"
#include "KnownSerialDlls.h"
#include "SerialDllQuery.h"
#include "OsPlatform.h"
#include "SerialDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The cases are written with Windows names; under Linux a ".dll" name stands for its ".so" form.
std::string PlatformForm(const char* windowsName)
{
    std::string name = windowsName;
    // A name shorter than four characters has no place for the ending; npos marks that and avoids
    // a subtraction that would wrap round.
    const size_t dot = name.size() >= 4 ? name.size() - 4 : std::string::npos;
    // The last four characters decide, so "clserbit.dllx" passes through unchanged and still tests
    // a wrong ending on both platforms. The letter case of the stem is kept.
    if (dot != std::string::npos && ClEqualsIgnoreCase(name.c_str() + dot, ".dll"))
        name = name.substr(0, dot) + kOsLibrarySuffix;
    return name;
}

// In each known row the key base is the tag times 256: tag 5 gives 1280. An unknown name gives 0
// for both, and so does a full path, because the lookup expects the bare file name.
TEST(KnownSerialDlls, KeyBaseAndTagByFileNameInAnyCase)
{
    struct Case {
        const char* name;
        int32_t keyBase, tag;
    } cases[] = {
        {"clsercor.dll", 256, 1},
        {"clsernat.dll", 512, 2},
        {"clsermtx.dll", 768, 3},
        {"clserepx.dll", 1024, 4},
        {"CLSERBIT.DLL", 1280, 5},
        {"ClSerMe4.Dll", 1536, 6},
        {"clseredt.dll", 1792, 7},
        {"clsersim.dll", 0, 0},
        {"clserbit.dl", 0, 0},
        {"clserbit.dllx", 0, 0},
        {"", 0, 0},
        {"C:\\x\\clserbit.dll", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.keyBase, GetKeyBase(PlatformForm(c.name).c_str())) << c.name;
        EXPECT_EQ(c.tag, GetGrabberTag(PlatformForm(c.name).c_str())) << c.name;
    }
    EXPECT_EQ(0, GetKeyBase(nullptr));
    // Linux makers name the library either way; Windows has only the one name.
    const std::string prefixed = std::string(kOsLibraryPrefix) + "clsercor" + kOsLibrarySuffix;
    EXPECT_EQ(256, GetKeyBase(prefixed.c_str()));
    // Unknown on either platform: under Windows the prefix is not part of the known name, and
    // under Linux the ending is wrong.
    EXPECT_EQ(0, GetKeyBase("libclsercor.dll"));
    EXPECT_EQ(0, GetKeyBase("clsercor.so.1"));
    // The entry after the seven known names has key base 0, the same value that stands for an
    // unknown DLL.
    EXPECT_EQ(0, kKnownSerialDlls[7].keyBase);
}

// The names stop at each stage of the prefix, stem and suffix, where a comparison of fixed length
// would run past the end. None is a complete library name, so every lookup must also come back
// empty.
TEST(KnownSerialDlls, VeryShortNamesAreReadNoFurtherThanTheirEnd)
{
    // Each name in a heap block of exactly its length and zero: the sanitizers see a read past it.
    const char* const names[] = {"",   "c",   "cl",   ".",      ".so",   ".dll",     "l",
                                 "li", "lib", "libc", "lib.so", "clser", "clsercor", "clsercor."};
    for (const char* name : names) {
        // One byte more for the terminator, and nothing beyond it that could hide an overrun.
        const size_t size = std::strlen(name) + 1;
        std::unique_ptr<char[]> exact(new char[size]);
        std::memcpy(exact.get(), name, size);
        EXPECT_EQ(0, GetKeyBase(exact.get())) << '"' << name << '"';
        EXPECT_EQ(0, GetGrabberTag(exact.get())) << '"' << name << '"';
        EXPECT_FALSE(IsExcludedSerialDll(exact.get())) << '"' << name << '"';
    }
}

// A name with one letter more, one letter less or a further ending must not match, so a comparison
// of the beginning alone would fail here.
TEST(KnownSerialDlls, ExcludedNamesMatchTheWholeNameInAnyCase)
{
    struct Case {
        const char* name;
        bool excluded;
    } cases[] = {
        {"clserzor.dll", true},      {"CLSERZOR.DLL", true}, {"ClSeRzOr.dLl", true},
        {"clserilg.dll", true},      {"CLSERCII.dll", true}, {"clserzorx.dll", false},
        {"clserzor.dll.bak", false}, {"clserzo.dll", false}, {"clserbit.dll", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.excluded, IsExcludedSerialDll(PlatformForm(c.name).c_str())) << c.name;
    // The prefixed form is excluded too, as it is in the key base lookup; under Windows the prefix
    // adds nothing.
    const std::string prefixed = std::string(kOsLibraryPrefix) + "clserzor" + kOsLibrarySuffix;
    EXPECT_TRUE(IsExcludedSerialDll(prefixed.c_str()));
}

// The rule works on text alone: an empty string stays empty, and a lone separator is removed as
// well, leaving an empty string.
TEST(SerialDirectoryText, OnlyOneTrailingSeparatorGoes)
{
    // Written with '|' for the platform's separator.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"C:|cl|", "C:|cl"}, {"C:|cl||", "C:|cl|"}, {"C:|cl", "C:|cl"}, {"", ""}, {"|", ""}};
    // Takes its text by value and turns each '|' into the real separator, so one table serves both
    // platforms.
    auto native = [](std::string text) {
        for (char& c : text)
            c = c == '|' ? kOsPathSeparator : c;
        return text;
    };
    for (const Case& c : cases) {
        char buffer[CL_DIRECTORY_SIZE];
        std::strcpy(buffer, native(c.in).c_str());
        OsRemoveTrailingSeparator(buffer);
        EXPECT_EQ(native(c.out), buffer) << c.in;
    }
}

// Entry points of a DLL under test, chosen per case.
uint32_t gPorts;
// Must point to text that outlives the query, since Manufacturer copies from it when called.
const char* gManufacturer;
uint32_t gVersion;

CLINT32 CLSERIALCC Ports(CLUINT32* count)
{
    *count = gPorts;
    return CL_ERR_NO_ERR;
}

CLINT32 CLSERIALCC Manufacturer(CLINT8* name, CLUINT32* size, CLUINT32* version)
{
    // A shorter name is padded with zeros up to *size, so it arrives terminated.
    std::strncpy(name, gManufacturer, *size); // a name of 128 characters leaves no terminator
    *version = gVersion;
    return CL_ERR_NO_ERR;
}

// The lister raises a version of 0 to 1, while the driver keeps 0. A file name containing
// "clseredt" in any case gets a built-in maker name if the DLL reports none. For the driver, such
// a DLL then counts as having one port when it reports zero. A reported count of 3 stays 3, and a
// DLL that names another maker keeps both its name and its zero.
TEST(SerialDllQuery, PortCountManufacturerAndTheRulesOfEachUser)
{
    // Lends its address as a library handle that is not null; no library is loaded.
    int token;
    struct Case {
        const char* fileName;
        bool ports, manufacturer;
        SerialScanUser user;
        uint32_t reportedPorts;
        const char* reportedName;
        uint32_t reportedVersion;
        uint32_t expectPorts;
        const char* expectName;
        uint32_t expectVersion;
    } cases[] = {
        {"clserbit.dll", true, true, SerialScanUser::Driver, 4, "Maker", 3, 4, "Maker", 3},
        {"clserbit.dll", false, false, SerialScanUser::Driver, 4, "", 0, 0, "", 0},
        {"clserbit.dll", false, false, SerialScanUser::Lister, 4, "", 0, 0, "", 1},
        {"clserbit.dll", true, true, SerialScanUser::Lister, 2, "Maker", 0, 2, "Maker", 1},
        {"CLSEREDT.dll", false, false, SerialScanUser::Driver, 0, "", 0, 1, "EDT, Inc.", 0},
        {"xclserEdt2.dll", true, true, SerialScanUser::Driver, 0, "", 2, 1, "EDT, Inc.", 2},
        {"clseredt.dll", true, true, SerialScanUser::Driver, 3, "", 2, 3, "EDT, Inc.", 2},
        {"clseredt.dll", false, false, SerialScanUser::Lister, 0, "", 0, 0, "EDT, Inc.", 1},
        {"clseredt.dll", true, true, SerialScanUser::Driver, 0, "Other", 2, 0, "Other", 2},
    };
    for (const Case& c : cases) {
        CCLSerial dll;
        dll.library = &token;
        // Null stands for a DLL that does not export this name. The reported values in such a row
        // must then have no effect, as with the 4 ports that become 0.
        dll.clGetNumSerialPorts = c.ports ? Ports : nullptr;
        dll.clGetManufacturerInfo = c.manufacturer ? Manufacturer : nullptr;
        gPorts = c.reportedPorts;
        gManufacturer = c.reportedName;
        gVersion = c.reportedVersion;
        SerialDllInfo info;
        // Fills every field with a value no row expects, so one that QuerySerialDll forgets to set
        // is noticed.
        std::memset(&info, 0xFF, sizeof info);
        QuerySerialDll(dll, c.fileName, c.user, &info);
        EXPECT_EQ(c.expectPorts, info.portCount) << c.fileName;
        EXPECT_STREQ(c.expectName, info.manufacturer) << c.fileName;
        EXPECT_EQ(c.expectVersion, info.version) << c.fileName;
    }
}

// The 200 characters fill the whole name field and leave no zero in it. The expected length of 127
// shows that the query gives up the last of 128 places for a terminator, without which strlen
// would run on.
TEST(SerialDllQuery, ManufacturerFillingTheWholeBufferIsCutToItsSize)
{
    int token;
    CCLSerial dll;
    dll.library = &token;
    dll.clGetManufacturerInfo = Manufacturer;
    std::string longName(200, 'M');
    gManufacturer = longName.c_str();
    SerialDllInfo info;
    QuerySerialDll(dll, "clserbit.dll", SerialScanUser::Lister, &info);
    EXPECT_EQ(127u, std::strlen(info.manufacturer));
}

} // namespace
