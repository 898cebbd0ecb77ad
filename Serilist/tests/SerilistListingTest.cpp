// The data work of the serial DLL list without a window: the row texts, the directory line and
// the scan that hands out one row per serial DLL that loads.
#include "SerialDirectoryFixture.h"
#include "SerilistListing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct RowCase {
    SerilistDllFacts facts;
    const char* version;
    const char* ports;
};

TEST(SerilistRows, FormatsTheReportedValues)
{
    const RowCase cases[] = {
        {{"clserbit.dll", "Bitwise Capture", 3, 8}, "3", "8"},
        {{"CLSERMTX.DLL", "", 1, 0}, "1", "0"},
        {{"clserx.dll", "Maker", 2, 256}, "2", "256"},
        // The columns are signed: values with the top bit set show as negative numbers.
        {{"clserneg.dll", "Maker", 0xFFFFFFFFu, 0xFFFFFFFFu}, "-1", "-1"},
        {{"clsertop.dll", "Maker", 0x80000000u, 0x7FFFFFFFu}, "-2147483648", "2147483647"},
    };
    for (const RowCase& c : cases) {
        SerilistRow row;
        std::memset(&row, 0xFF, sizeof row);
        SerilistMakeRow(c.facts, &row);
        EXPECT_STREQ(row.fileName, c.facts.fileName);
        EXPECT_STREQ(row.manufacturer, c.facts.manufacturer);
        EXPECT_STREQ(row.version, c.version) << c.facts.fileName;
        EXPECT_STREQ(row.ports, c.ports) << c.facts.fileName;
    }
}

TEST(SerilistRows, ManufacturerOfFullLengthIsKeptWhole)
{
    // A serial DLL may fill the whole 128-byte name buffer; the scan keeps 127 characters.
    std::string name(127, 'm');
    SerilistRow row;
    SerilistMakeRow(SerilistDllFacts{"clserlong.dll", name.c_str(), 1, 1}, &row);
    EXPECT_EQ(std::string(row.manufacturer), name);
}

TEST(SerilistRows, DirectoryLineStartsWithOneSpace)
{
    char text[CL_DIRECTORY_SIZE + 1];
    std::memset(text, 0xFF, sizeof text);
    SerilistMakeDirectoryText("C:\\Program Files\\CameraLink\\Serial", text, sizeof text);
    EXPECT_STREQ(text, " C:\\Program Files\\CameraLink\\Serial");

    // The longest directory of a scan still fits with its space.
    std::string longest(CL_DIRECTORY_SIZE - 1, 'd');
    SerilistMakeDirectoryText(longest.c_str(), text, sizeof text);
    EXPECT_EQ(std::string(text), " " + longest);
}

struct CollectedRow {
    int index;
    std::string fileName, manufacturer, version, ports;
};

void CollectRow(void* context, int index, const SerilistRow& row)
{
    static_cast<std::vector<CollectedRow>*>(context)->push_back(
        {index, row.fileName, row.manufacturer, row.version, row.ports});
}

// Test DLLs of the serial DLL layer's own tests, copied under serial DLL names.
struct ScanCase {
    const char* builtName;
    const char* fileName;
    const char* manufacturer;
    const char* version;
    const char* ports;
};

const ScanCase kScanCases[] = {
    {"cltest_fullapi.dll", "clserzor.dll", "Test Maker", "3", "2"},  // the driver skips it; listed
    {"cltest_noexports.dll", "clserEDT.dll", "EDT, Inc.", "1", "0"}, // no name, no version, no ports
    {"cltest_numports.dll", "clserold.dll", "", "1", "3"},           // first edition: clGetNumPorts
    {"cltest_fullapi.dll", "clserbit.dll", "Test Maker", "3", "2"},
};

TEST(SerilistScan, OneRowPerLoadedDllWithConsecutiveIndexes)
{
    SerialDirectoryFixture directory("serilist-scan");
    ASSERT_TRUE(directory.Ready());
    for (const ScanCase& c : kScanCases)
        ASSERT_TRUE(directory.AddDllCopy(c.builtName, c.fileName)) << c.fileName;
    // Files named like serial DLLs that give no row: text that does not load, and a folder.
    ASSERT_TRUE(directory.AddFile("clserbad.dll", "not a library"));
    ASSERT_TRUE(directory.AddFile("clsertxt.dll", ""));
    ASSERT_TRUE(directory.AddFolder("clserdir.dll"));

    std::vector<CollectedRow> rows;
    int count = SerilistScan(directory.Directory().c_str(), &CollectRow, &rows);

    // Expected: the DLLs in the order of the file enumeration, numbered without gaps.
    std::vector<const ScanCase*> expected;
    for (const std::string& name : directory.EnumerationOrder())
        for (const ScanCase& c : kScanCases)
            if (name == c.fileName)
                expected.push_back(&c);
    ASSERT_EQ(expected.size(), sizeof kScanCases / sizeof kScanCases[0]);
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].index, static_cast<int>(i));
        EXPECT_EQ(rows[i].fileName, expected[i]->fileName) << "row " << i;
        EXPECT_EQ(rows[i].manufacturer, expected[i]->manufacturer) << rows[i].fileName;
        EXPECT_EQ(rows[i].version, expected[i]->version) << rows[i].fileName;
        EXPECT_EQ(rows[i].ports, expected[i]->ports) << rows[i].fileName;
    }
}

TEST(SerilistScan, EmptyOrMissingDirectoryGivesNoRow)
{
    SerialDirectoryFixture directory("serilist-empty");
    ASSERT_TRUE(directory.Ready());
    std::vector<CollectedRow> rows;
    EXPECT_EQ(SerilistScan(directory.Directory().c_str(), &CollectRow, &rows), 0);
    EXPECT_EQ(SerilistScan((directory.Directory() + "\\missing").c_str(), &CollectRow, &rows), 0);
    EXPECT_TRUE(rows.empty());
}

TEST(SerilistDirectory, RegistryValueLosesOneTrailingBackslash)
{
    SerialDirectoryFixture directory("serilist-registry");
    ASSERT_TRUE(directory.Ready());
    {
        SerialPathRegistryValue value(directory.Directory() + "\\\\");
        ASSERT_TRUE(value.Ready());
        char found[CL_DIRECTORY_SIZE];
        SerilistFindDirectory(found);
        EXPECT_EQ(std::string(found), directory.Directory() + "\\");
    }
}

} // namespace
