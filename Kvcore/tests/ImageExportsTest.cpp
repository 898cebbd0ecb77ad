// The image exports of Kvcore.dll under Win32: where calibration files are found (registry value,
// "ZORCOMMON", documents folder, system directory), status codes in the documented order, and
// whole corrections checked against the plain reference. Settings, folders and files that a test
// makes are removed again at its end.
#include "CalibrationWriter.h"
#include "CorrectionReference.h"
#include "Kvcore.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const char kHalvexKey[] = "Software\\ZOR\\Halvex";
const char kShellFoldersKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kCommonDocumentsValue[] = "Common Documents";
const char kDirectoryValue[] = "CalibrationFileDirectory";
// The two camera numbers lie on either side of 1000000, where the file name changes its form, so
// the tests cover both.
constexpr uint32_t kCamera = 987654;            // vemto_tq_00987654.dat
constexpr uint32_t kLongNumberCamera = 1234567890; // vemto_12_3456_7890.dat
constexpr uint32_t kVariant1MapSize = 1280 * 1024;

// Has to build the same name as the driver, or a file written by a test is never found. From
// 1000000 on, the number is split into groups of 2, 4 and 4 digits: 1234567890 gives 12, 3456 and
// 7890.
std::string FileName(uint32_t cameraNumber)
{
    char name[64];
    if (cameraNumber < 1000000)
        snprintf(name, sizeof name, "vemto_tq_%08u.dat", cameraNumber);
    else
        snprintf(name, sizeof name, "vemto_%02u_%04u_%04u.dat", cameraNumber / 100000000, cameraNumber / 10000 % 10000,
                 cameraNumber % 10000);
    return name;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Gives each test a known start: no ZORCOMMON, no registry directory and an empty documents folder
// of its own. SetUp saves the environment variable and the documents setting before it changes
// them, and TearDown puts them back. Folders and files made through the helpers are recorded for
// removal. The tests need write access to HKEY_LOCAL_MACHINE and, for the directory rules, to the
// system directory.
class ImageExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_NE(0u, GetTempPathA(sizeof temp, temp));
        // GetTempPathA returns a path that ends in a backslash, so none is added. The process id
        // keeps concurrent runs apart, but tests of one process share the name: each must remove
        // the folder before the next can create it.
        m_root = std::string(temp) + "kvimage-" + std::to_string(GetCurrentProcessId());
        MakeFolder(m_root);
        DWORD n = GetEnvironmentVariableA("ZORCOMMON", m_savedZorCommon, sizeof m_savedZorCommon);
        // The call returns 0 for a variable that is not set and the needed size when the buffer is
        // too small; in both cases there is no usable text to put back.
        m_hadZorCommon = n > 0 && n < sizeof m_savedZorCommon;
        SetEnvironmentVariableA("ZORCOMMON", nullptr);
        ClearRegistryDirectory();
        // The machine's documents folder is shared with every other test of the prefix (the
        // installer's leaves ZOR\CameraFiles there): the test points it at a folder of its own.
        m_hadCommonDocuments = ReadCommonDocuments(m_savedCommonDocuments, sizeof m_savedCommonDocuments);
        MakeFolder(m_root + "\\Documents");
        ASSERT_TRUE(SetCommonDocuments(m_root + "\\Documents"));
    }

    void TearDown() override
    {
        // Files go before folders, because RemoveDirectoryA refuses a folder that is not empty,
        // and folders go in reverse order so that children precede parents. Entries that a test
        // has already deleted simply fail here.
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
            DeleteFileA(it->c_str());
        for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
            RemoveDirectoryA(it->c_str());
        ClearRegistryDirectory();
        SetEnvironmentVariableA("ZORCOMMON", m_hadZorCommon ? m_savedZorCommon : nullptr);
        if (m_hadCommonDocuments)
            SetCommonDocuments(m_savedCommonDocuments);
    }

    static bool ReadCommonDocuments(char* value, DWORD size)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // Registry text may be stored without its terminating zero. Holding back one byte of the
        // zero-filled buffer keeps the result terminated in that case too.
        DWORD length = size - 1;
        bool ok = RegQueryValueExA(key, kCommonDocumentsValue, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                   &length) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    }

    static bool SetCommonDocuments(const std::string& folder)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kShellFoldersKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            return false;
        // The length of a REG_SZ value counts the terminating zero, hence the 1 added to the size.
        bool ok = RegSetValueExA(key, kCommonDocumentsValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                 DWORD(folder.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(key);
        return ok;
    }

    void MakeFolder(const std::string& path)
    {
        // An existing folder is a failure, so only folders made by the test reach m_folders and
        // TearDown never removes one that was there before. The assertion leaves this helper only;
        // the calling test goes on.
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path << " error " << GetLastError();
        m_folders.push_back(path);
    }

    void WriteFile(const std::string& path, const CalibrationWriter& file)
    {
        ASSERT_TRUE(file.WriteTo(path)) << path;
        m_files.push_back(path);
    }

    // A calibration file whose offset map 0 starts with the byte marker.
    void WriteMarkedFile(const std::string& folder, uint8_t marker)
    {
        // One item of one byte at 8 bits. It becomes the first byte of the map, which
        // DirectoryInUse returns.
        WriteFile(folder + "\\" + FileName(kCamera), CalibrationWriter().Record(1, 1, 1, 8, {marker}));
    }

    void SetRegistryDirectory(const std::string& directory)
    {
        HKEY key;
        // RegCreateKeyExA opens the key if it exists and creates it otherwise, so the directory
        // can be set repeatedly within a test.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHalvexKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                                 nullptr));
        RegSetValueExA(key, kDirectoryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                       DWORD(directory.size() + 1));
        RegCloseKey(key);
    }

    // Can be called whether or not a directory is set: a missing key or value is passed over, so
    // SetUp, TearDown and the tests need not know the state.
    static void ClearRegistryDirectory()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHalvexKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, kDirectoryValue);
            RegCloseKey(key);
        }
        // The keys go only when nothing else lives in them.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kHalvexKey);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\ZOR");
    }

    // The marker of the file the driver reads for kCamera: 0 when it finds none.
    static int DirectoryInUse()
    {
        // Each call opens a new image, which has no map loaded yet, so the answer reflects the
        // settings of the moment and not those of an earlier call.
        KvImageHandle image = nullptr;
        if (KvImageOpen(kCamera, 1, &image) != KV_SUCCESS)
            return -1;
        // 0xEE is none of the markers, so a call that reports success without filling the map
        // cannot pass for a found file.
        std::vector<uint8_t> map(kVariant1MapSize, 0xEE);
        KvStatus status = KvImageGetCorrectionBuffer(image, 0, KV_CORRECT_OFFSET, map.data(), uint32_t(map.size()));
        KvImageClose(image);
        // A missing map gives 0, the kNone of the directory test. Failures give -1 for the open
        // and -2 for any other status, which match no expected marker.
        return status == KV_ERROR_NO_BUFFER ? 0 : (status == KV_SUCCESS ? map[0] : -2);
    }

    std::string m_root;
    // In order of creation, which TearDown relies on when it walks them backwards.
    std::vector<std::string> m_files, m_folders;
    char m_savedZorCommon[MAX_PATH] = {};
    bool m_hadZorCommon = false;
    char m_savedCommonDocuments[MAX_PATH] = {};
    bool m_hadCommonDocuments = false;
};

TEST_F(ImageExports, CalibrationDirectoryRules)
{
    // The markers double as file contents, so they start at 1 and leave 0 for no file found.
    enum { kNone = 0, kRegistry = 1, kZorCommon = 2, kDocuments = 3, kSystem = 4 };
    char systemFolder[MAX_PATH];
    ASSERT_NE(0u, GetSystemDirectoryA(systemFolder, sizeof systemFolder));
    const std::string documentsZor = m_root + "\\Documents\\ZOR"; // the test's own documents folder
    const std::string documentsFiles = documentsZor + "\\CameraFiles";
    // Checked before anything is written: the test would otherwise overwrite a real calibration
    // file there, and TearDown would delete it.
    if (Exists(std::string(systemFolder) + "\\" + FileName(kCamera)))
        GTEST_SKIP() << "a calibration file of camera " << kCamera << " lies in the system directory";

    const std::string registryFolder = m_root + "\\Cal";
    const std::string common = m_root + "\\Common";
    MakeFolder(registryFolder);
    MakeFolder(common);
    MakeFolder(common + "\\CameraFiles");
    MakeFolder(documentsZor);
    MakeFolder(documentsFiles);
    // All four places hold a file at the same time, each with its own marker, so the value read
    // back shows which place took precedence and not merely which one had a file.
    WriteMarkedFile(registryFolder, kRegistry);
    WriteMarkedFile(common + "\\CameraFiles", kZorCommon);
    WriteMarkedFile(documentsFiles, kDocuments);
    WriteMarkedFile(systemFolder, kSystem);

    SetEnvironmentVariableA("ZORCOMMON", common.c_str());
    SetRegistryDirectory(registryFolder + "\\");
    EXPECT_EQ(kRegistry, DirectoryInUse()) << "an existing registry folder, trailing backslash removed";
    SetRegistryDirectory(registryFolder);
    EXPECT_EQ(kRegistry, DirectoryInUse());
    SetRegistryDirectory(m_root + "\\Missing\\");
    EXPECT_EQ(kZorCommon, DirectoryInUse()) << "a registry folder that does not exist is passed over";
    ClearRegistryDirectory();
    EXPECT_EQ(kZorCommon, DirectoryInUse()) << "ZORCOMMON\\CameraFiles";
    SetEnvironmentVariableA("ZORCOMMON", (common + "\\").c_str());
    EXPECT_EQ(kZorCommon, DirectoryInUse()) << "ZORCOMMON with a trailing backslash";
    SetEnvironmentVariableA("ZORCOMMON", (m_root + "\\Nowhere").c_str());
    // The documents and system files still exist at this point, so finding none proves that the
    // search stopped at ZORCOMMON.
    EXPECT_EQ(kNone, DirectoryInUse()) << "ZORCOMMON\\CameraFiles is used whether or not it exists";
    SetEnvironmentVariableA("ZORCOMMON", ("C:\\" + std::string(300, 'x')).c_str());
    EXPECT_EQ(kNone, DirectoryInUse()) << "a ZORCOMMON too long for a path names no folder, and no other is used";
    // This path has 3 + 245 = 248 characters. With the 12 of \CameraFiles it comes to 260, which
    // is MAX_PATH and leaves no place for the terminating zero.
    SetEnvironmentVariableA("ZORCOMMON", ("C:\\" + std::string(245, 'x')).c_str());
    EXPECT_EQ(kNone, DirectoryInUse()) << "no room for \\CameraFiles: no folder either";

    SetEnvironmentVariableA("ZORCOMMON", nullptr);
    EXPECT_EQ(kDocuments, DirectoryInUse()) << documentsFiles;
    // The file goes first, as only an empty folder can be removed. The ZOR folder above it stays,
    // so the missing CameraFiles alone sends the search on to the system directory.
    DeleteFileA((documentsFiles + "\\" + FileName(kCamera)).c_str());
    RemoveDirectoryA(documentsFiles.c_str());
    EXPECT_EQ(kSystem, DirectoryInUse()) << "without " << documentsFiles << ": the system directory";
}

// Status codes of the four exports in the order of their checks; outputs are pre-filled to see
// exactly what a call writes.
TEST_F(ImageExports, StatusCodes)
{
    KvImageHandle image = reinterpret_cast<KvImageHandle>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageOpen(kCamera, 1, nullptr));
    ASSERT_EQ(KV_SUCCESS, KvImageOpen(kCamera, 2, &image)); // no calibration file anywhere
    ASSERT_NE(nullptr, image);

    std::vector<uint8_t> raw(2320 * 4, 100);
    // Two different fills, because a stray write of a byte equal to one fill would go unnoticed
    // with that fill but shows with the other.
    for (uint8_t fill : {0x00, 0xFF}) {
        std::vector<uint8_t> out(2320 * 4 + 1, fill);
        EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageCorrectData(nullptr, raw.data(), out.data(), 0, 0, 0, 0, 0, 8, 1, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, nullptr, out.data(), 0, 0, 0, 0, 0, 8, 1, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, raw.data(), nullptr, 0, 0, 0, 0, 0, 8, 1, 0, 0));
        // Variant 2 has 2320 columns and 1728 rows: this width and the height in the next call are
        // each one too many.
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 0, 0, 2321, 1, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 0, 0, 1, 1729, 0, 0));
        // Both sizes are allowed by themselves, but the position pushes the window out by one:
        // 2313 + 8 = 2321 columns here, 1725 + 4 = 1729 rows in the next refused call.
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 2313, 0, 8, 1, 1, 0))
            << "a window reaching beyond the sensor";
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 0, 1725, 8, 4, 1, 0));
        EXPECT_EQ(std::vector<uint8_t>(out.size(), fill), out) << "refused calls write nothing";
        // The last window that fits, ending exactly at column 2320 and row 1728. With no
        // calibration file the correction changes nothing, so all 8 x 4 = 32 pixels stay 100. The
        // call also leaves behind the zero offset map that is read further down.
        ASSERT_EQ(KV_SUCCESS, KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 2312, 1724, 8, 4, 3, 0));
        EXPECT_EQ(std::vector<uint8_t>(32, 100), std::vector<uint8_t>(out.begin(), out.begin() + 32));
        EXPECT_EQ(fill, out[32]) << "written past the window";
    }

    // Room for two bytes per pixel and one spare byte, filled with a value that shows which bytes
    // a call wrote.
    std::vector<uint8_t> map(2320 * 1728 * 2 + 1, 0xEE);
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageGetCorrectionBuffer(nullptr, 0, 1, map.data(), uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageGetCorrectionBuffer(image, 0, 0, map.data(), uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageGetCorrectionBuffer(image, 0, 4, map.data(), uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageGetCorrectionBuffer(image, 0, 1, nullptr, uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_NO_BUFFER, KvImageGetCorrectionBuffer(image, 0, 2, map.data(), uint32_t(map.size())))
        << "no gain map without a calibration file";
    // The map takes one byte per pixel, 2320 x 1728 = 4008960 bytes, and the size given is one
    // short. The next check shows that the refusal left the buffer alone.
    EXPECT_EQ(KV_ERROR_BUFFER_TOO_SMALL, KvImageGetCorrectionBuffer(image, 0, 3, map.data(), 2320 * 1728 - 1));
    EXPECT_EQ(0xEE, map[0]);
    EXPECT_EQ(KV_SUCCESS, KvImageGetCorrectionBuffer(image, 0, 3, map.data(), 2320 * 1728))
        << "the offset map made by the correction with flag 1";
    EXPECT_EQ(0, map[0]);
    EXPECT_EQ(0, map[2320 * 1728 - 1]);
    // The buffer is larger than the size passed, so this byte just behind the map shows that the
    // call kept to that size.
    EXPECT_EQ(0xEE, map[2320 * 1728]);

    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageClose(nullptr));
    EXPECT_EQ(KV_SUCCESS, KvUnloadDriver()); // forgets the list entry; the handle stays usable
    EXPECT_EQ(KV_SUCCESS, KvImageClose(image));
}

// Map items are read only when another index is asked for: a file changed behind the driver's
// back shows which calls read it. A load that finds nothing still records its index.
TEST_F(ImageExports, MapsAreReadWhenTheIndexChanges)
{
    const std::string folder = m_root + "\\Cal";
    MakeFolder(folder);
    SetRegistryDirectory(folder);
    const std::string path = folder + "\\" + FileName(kCamera);
    // Writes eight one-byte items, item k holding base + k, so a value tells both the item and the
    // version of the file: 0x15 is item 5 of the first, 0x46 item 6 of the second. It bypasses
    // WriteFile so that rewriting does not record the path again.
    auto writeItems = [&](uint8_t base) {
        ASSERT_TRUE(CalibrationWriter()
                        .Record(1, 8, 1, 8, CalibrationWriter::Items(8, 1, [base](uint32_t k, uint32_t) { return base + k; }))
                        .WriteTo(path));
    };
    writeItems(0x10);
    m_files.push_back(path);
    KvImageHandle image = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvImageOpen(kCamera, 1, &image));
    std::vector<uint8_t> raw(4, 200), out(4);
    // The correction with flag 1 asks for the index, and the map is then fetched under the same
    // index, so the second call does not ask for a different item.
    auto offsetInUse = [&](uint32_t index) {
        EXPECT_EQ(KV_SUCCESS, KvImageCorrectData(image, raw.data(), out.data(), index, 0, 0, 0, 0, 4, 1, 1, 0));
        std::vector<uint8_t> map(kVariant1MapSize);
        EXPECT_EQ(KV_SUCCESS, KvImageGetCorrectionBuffer(image, index, KV_CORRECT_OFFSET, map.data(),
                                                         uint32_t(map.size())));
        return int(map[0]);
    };
    EXPECT_EQ(0x15, offsetInUse(5));
    writeItems(0x40);
    EXPECT_EQ(0x15, offsetInUse(5)) << "5 then 5: the file is not read again";
    EXPECT_EQ(0x46, offsetInUse(6));
    EXPECT_EQ(0x45, offsetInUse(5)) << "5, 6, 5: read again";
    // The file holds items 0 to 7 only. The correction still succeeds and works with the map of
    // item 5.
    EXPECT_EQ(0x45, offsetInUse(9)) << "no item 9: the map keeps its contents";
    writeItems(0x70);
    EXPECT_EQ(0x45, offsetInUse(9)) << "index 9 was recorded all the same";
    EXPECT_EQ(KV_SUCCESS, KvImageClose(image));
}

// Whole corrections through the exports with maps from a file written here, against the plain
// reference: variant 1 with a 10-bit packed gain map, variant 3 with stored 16-bit gains.
TEST_F(ImageExports, CorrectionWithCalibrationFile)
{
    // The fixed seed gives the same maps and images in each run, so a reported difference can be
    // reproduced.
    std::mt19937 random(2024);
    const struct {
        int variant;
        ReferenceSensor sensor;
        uint32_t gainBits;
    } cases[] = {{1, {1, 1280, 1024, 0}, 10}, {3, {2, 2288, 1728, 32}, 16}};
    const std::string folder = m_root + "\\Cal";
    MakeFolder(folder);
    SetRegistryDirectory(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant));
        const size_t pixels = size_t(c.sensor.width) * c.sensor.height;
        // Two offset items with different contents. The corrections ask for item 1 and the
        // reference gets the second half, so a driver that used item 0 would be caught.
        std::vector<uint8_t> offsets(2 * pixels);
        for (auto& o : offsets)
            o = uint8_t(random() % 96);
        std::vector<uint16_t> gains(pixels);
        for (auto& g : gains) // 10-bit values stay below 1024
            g = uint16_t(c.gainBits == 10 ? 500 + random() % 524 : 700 + random() % 1400);
        CalibrationWriter file;
        file.Record(1, 2, uint32_t(pixels), 8, offsets);
        // Four 10-bit values fill 40 bits, or 5 bytes, so the 1310720 gains of variant 1 take
        // 1638400 bytes.
        if (c.gainBits == 10)
            file.Record(2, 1, uint32_t(pixels / 4 * 5), 10, CalibrationWriter::Packed(gains, 10));
        else
            file.Record(2, 1, uint32_t(pixels * 2), 16, CalibrationWriter::Words(gains));
        WriteFile(folder + "\\" + FileName(kLongNumberCamera), file);

        KvImageHandle image = nullptr;
        ASSERT_EQ(KV_SUCCESS, KvImageOpen(kLongNumberCamera, c.variant, &image));
        std::vector<uint8_t> map(pixels * 2);
        // Fetched before any correction, so a fault in reading or unpacking shows here and not as
        // a wrong pixel later. Packed 10-bit gains must come back as 16-bit words, just like the
        // stored 16-bit ones.
        ASSERT_EQ(KV_SUCCESS, KvImageGetCorrectionBuffer(image, 0, KV_CORRECT_GAIN, map.data(), uint32_t(map.size())));
        EXPECT_EQ(CalibrationWriter::Words(gains), map);

        for (uint32_t flags : {0u, 1u, 3u, 7u}) {
            // The window starts inside the sensor and ends short of its far edges, for variant 1
            // at column 16 + 1240 = 1256 of 1280 and row 8 + 1004 = 1012 of 1024. Maps cover the
            // full sensor, so a wrong start or row step in them would show.
            const ReferenceWindow w = {16, 8, c.sensor.width - 40, c.sensor.height - 20, flags, 100, -20};
            // Raw rows are longer than the window by the sensor's reference columns, while the
            // corrected output holds window pixels only.
            std::vector<uint8_t> raw(size_t(w.width + c.sensor.referenceColumns) * w.height);
            for (auto& b : raw)
                b = uint8_t(random());
            const std::vector<uint8_t> expected =
                ReferenceCorrect(c.sensor, w, raw.data(), offsets.data() + pixels, gains.data());
            std::vector<uint8_t> out(expected.size());
            ASSERT_EQ(KV_SUCCESS, KvImageCorrectData(image, raw.data(), out.data(), 1, 0, w.repairRow, w.left, w.top,
                                                     w.width, w.height, w.flags, w.lowerRowsOffset));
            // Looks for the first difference so that a failure gives one message instead of one
            // per pixel. When all match, first equals the size and the message, which would index
            // past the end, is not evaluated.
            size_t first = 0;
            while (first < out.size() && out[first] == expected[first])
                ++first;
            EXPECT_EQ(out.size(), first) << "flags " << flags << ": first difference at window pixel " << first
                                         << ", expected " << int(expected[first]) << ", actual " << int(out[first]);
        }
        EXPECT_EQ(KV_SUCCESS, KvImageClose(image));
    }
}

} // namespace
