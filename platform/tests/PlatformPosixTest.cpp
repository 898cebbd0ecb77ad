// The Linux side of the platform seam: loading a maker's library with its helper library beside
// it, classifying library files, listing serial libraries, and the directories the environment
// names.
#include "ClSerialApi.h"
#include "ElfTestImage.h"
#include "OsElfNeeded.h"
#include "OsLibraryFile.h"
#include "OsPlatform.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The test libraries lie beside this program in the build tree.
fs::path BuildFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvplatform-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        for (const char* name : {"CLSERIALPATH", "KVCORE_CONFIG_DIR", "XDG_CONFIG_HOME", "ZORCOMMON"})
            unsetenv(name);
    }
    void Touch(const std::string& name) const { std::ofstream(m_folder / name) << "x"; }

    fs::path m_folder;
};

using LibraryLoad = ScratchFolder;

TEST_F(LibraryLoad, HelperLibraryBesideTheSerialLibraryIsFound)
{
    // The serial library carries no search path of its own: only the folder it lies in can
    // provide its helper, as a maker installs them side by side.
    fs::copy_file(BuildFolder() / "libcltest_withneighbour.so", m_folder / "libclsermaker.so");
    const std::string library = (m_folder / "libclsermaker.so").string();

    void* lonely = OsLoadLibrary(library.c_str());
    char why[512];
    OsLastLoadError(why, sizeof why);
    EXPECT_EQ(nullptr, lonely) << "the helper library is not there yet";
    EXPECT_NE(std::string::npos, std::string(why).find("libcltest_neighbour.so")) << why;
    if (lonely != nullptr)
        OsFreeLibrary(lonely);

    fs::copy_file(BuildFolder() / "libcltest_neighbour.so", m_folder / "libcltest_neighbour.so");
    void* loaded = OsLoadLibrary(library.c_str());
    ASSERT_NE(nullptr, loaded);
    auto ports = reinterpret_cast<CLINT32(CLSERIALCC*)(CLUINT32*)>(OsFindSymbol(loaded, "clGetNumSerialPorts"));
    ASSERT_NE(nullptr, ports);
    CLUINT32 count = 0;
    EXPECT_EQ(CL_ERR_NO_ERR, ports(&count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(nullptr, OsFindSymbol(loaded, "clSerialInit"));
    EXPECT_EQ(nullptr, OsFindSymbol(nullptr, "clGetNumSerialPorts"));
    OsFreeLibrary(loaded);
}

TEST_F(LibraryLoad, HelperBesideASerialLibraryLargerThan64KBIsFound)
{
    fs::copy_file(BuildFolder() / "libcltest_withneighbour_large.so", m_folder / "libclsermaker.so");
    fs::copy_file(BuildFolder() / "libcltest_neighbour.so", m_folder / "libcltest_neighbour.so");
    ASSERT_GT(fs::file_size(m_folder / "libclsermaker.so"), 64u * 1024);
    void* loaded = OsLoadLibrary((m_folder / "libclsermaker.so").string().c_str());
    char why[512];
    OsLastLoadError(why, sizeof why);
    ASSERT_NE(nullptr, loaded) << why;
    auto ports = reinterpret_cast<CLINT32(CLSERIALCC*)(CLUINT32*)>(OsFindSymbol(loaded, "clGetNumSerialPorts"));
    ASSERT_NE(nullptr, ports);
    CLUINT32 count = 0;
    EXPECT_EQ(CL_ERR_NO_ERR, ports(&count));
    EXPECT_EQ(3u, count);
    OsFreeLibrary(loaded);
}

TEST(LibraryFile, StringTableRightAfterASegmentIsReadFromTheSegmentThatMapsIt)
{
    const std::vector<uint8_t> image = ElfWithStringsAtASegmentBoundary();
    EXPECT_EQ(std::vector<std::string>{"libhelper.so"}, OsElfNeededLibraries(image.data(), image.size()));
}

TEST(LibraryFile, KindsFromTheirHeaders)
{
    auto elf = [](uint8_t elfClass, uint8_t order, uint16_t machine) {
        std::vector<uint8_t> head(64, 0);
        head[0] = 0x7f, head[1] = 'E', head[2] = 'L', head[3] = 'F', head[4] = elfClass, head[5] = order;
        head[18] = uint8_t(machine), head[19] = uint8_t(machine >> 8);
        return head;
    };
    std::vector<uint8_t> mz(64, 0);
    mz[0] = 'M', mz[1] = 'Z';
    const uint8_t pe64[6] = {'P', 'E', 0, 0, 0x64, 0x86}, pe32[6] = {'P', 'E', 0, 0, 0x4C, 0x01},
                  arm[6] = {'P', 'E', 0, 0, 0x64, 0xAA}, notPe[6] = {'N', 'E', 0, 0, 0x64, 0x86};
    struct Case {
        std::vector<uint8_t> head;
        const uint8_t* pe;
        OsLibraryKind kind;
    } cases[] = {
        {elf(2, 1, 62), nullptr, OsLibraryKind::Linux64},
        {elf(1, 1, 3), nullptr, OsLibraryKind::Linux32},
        {elf(2, 1, 183), nullptr, OsLibraryKind::LinuxOther},
        {elf(2, 2, 62), nullptr, OsLibraryKind::LinuxOther},
        {mz, pe64, OsLibraryKind::Windows64},
        {mz, pe32, OsLibraryKind::Windows32},
        {mz, arm, OsLibraryKind::WindowsOther},
        {mz, notPe, OsLibraryKind::Unknown},
        {std::vector<uint8_t>(64, 'x'), nullptr, OsLibraryKind::Unknown},
        {std::vector<uint8_t>{0x7f, 'E', 'L', 'F'}, nullptr, OsLibraryKind::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int(c.kind), int(OsClassifyLibrary(c.head.data(), c.head.size(), c.pe, c.pe ? 6 : 0)))
            << OsLibraryKindText(c.kind);
    }
    EXPECT_EQ(int(OsLibraryKind::Linux64),
              int(OsReadLibraryKind((BuildFolder() / "libcltest_neighbour.so").string().c_str())));
    EXPECT_EQ(int(OsLibraryKind::Unknown), int(OsReadLibraryKind("/nonexistent/libclserx.so")));
}

TEST(LibraryFile, NeededLibrariesOfAnyBytesWithoutOverrun)
{
    std::vector<uint8_t> image = ReadBytes(BuildFolder() / "libcltest_withneighbour.so");
    ASSERT_FALSE(image.empty());
    const std::vector<std::string> needed = OsElfNeededLibraries(image.data(), image.size());
    EXPECT_NE(needed.end(), std::find(needed.begin(), needed.end(), "libcltest_neighbour.so"));

    // Cut short anywhere, or with bytes changed, a file gives what it can and never reads past
    // its end (the sanitizers watch every read).
    for (size_t size = 0; size < image.size(); size += 1 + size / 8) {
        std::vector<uint8_t> cut(image.begin(), image.begin() + long(size));
        OsElfNeededLibraries(cut.data(), cut.size());
    }
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> changed = image;
        for (int i = 0; i < 8; ++i)
            changed[random() % std::min<size_t>(changed.size(), 4096)] = uint8_t(random());
        OsElfNeededLibraries(changed.data(), changed.size());
    }
}

using SerialListing = ScratchFolder;

void Collect(const char* name, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(name);
}

TEST_F(SerialListing, BothNameFormsInNameOrderWithoutFolders)
{
    for (const char* name : {"libclserz.so", "clserb.so", "clsera.dll", "notclser.so", "clserc.so.1", "libclser.txt"})
        Touch(name);
    fs::create_directory(m_folder / "clserfolder.so");
    std::vector<std::string> names;
    EXPECT_EQ(2, OsListSerialLibraries(m_folder.c_str(), Collect, &names));
    EXPECT_EQ((std::vector<std::string>{"clserb.so", "libclserz.so"}), names);

    names.clear();
    EXPECT_EQ(0, OsListSerialLibraries("/nonexistent/folder", Collect, &names));
    const std::string tooLong = "/" + std::string(250, 'd');
    EXPECT_EQ(0, OsListSerialLibraries(tooLong.c_str(), Collect, &names)) << "its search pattern would not fit";
}

using Directories = ScratchFolder;

TEST_F(Directories, TheEnvironmentNamesThemOrTheDefaultsHold)
{
    char directory[256];
    EXPECT_FALSE(OsLocateSerialDirectory(directory, sizeof directory));
    EXPECT_STREQ("/usr/local/lib/cameralink", directory);
    setenv("CLSERIALPATH", "/opt/grabber/serial", 1);
    EXPECT_TRUE(OsLocateSerialDirectory(directory, sizeof directory));
    EXPECT_STREQ("/opt/grabber/serial", directory);
    setenv("CLSERIALPATH", std::string(256, 'd').c_str(), 1);
    EXPECT_FALSE(OsLocateSerialDirectory(directory, sizeof directory)) << "a setting that does not fit is unset";
    EXPECT_STREQ("/usr/local/lib/cameralink", directory);

    // Configuration files: the variable, else the user's configuration folder, made when missing.
    char config[OS_PATH_SIZE];
    setenv("KVCORE_CONFIG_DIR", "/srv/kvcore", 1);
    EXPECT_TRUE(OsConfigurationDirectory(config, sizeof config));
    EXPECT_STREQ("/srv/kvcore", config);
    setenv("KVCORE_CONFIG_DIR", std::string(OS_PATH_SIZE, 'd').c_str(), 1);
    EXPECT_FALSE(OsConfigurationDirectory(config, sizeof config)) << "refused, never cut to another folder";
    EXPECT_STREQ("", config);
    unsetenv("KVCORE_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", (m_folder / "home-config").c_str(), 1);
    EXPECT_TRUE(OsConfigurationDirectory(config, sizeof config));
    EXPECT_EQ((m_folder / "home-config" / "kvcore").string(), config);
    EXPECT_TRUE(fs::is_directory(config));

    // Calibration files: ZORCOMMON's CameraFiles, else the machine-wide documents counterpart.
    char calibration[OS_PATH_SIZE];
    ASSERT_EQ(0, GetCalibrationDirectory(CALDIR_CALIBRATION, calibration, sizeof calibration));
    EXPECT_STREQ("/usr/local/share/ZOR/CameraFiles", calibration);
    setenv("ZORCOMMON", "/data/zor", 1);
    ASSERT_EQ(0, GetCalibrationDirectory(CALDIR_CALIBRATION, calibration, sizeof calibration));
    EXPECT_STREQ("/data/zor/CameraFiles", calibration);
    setenv("ZORCOMMON", std::string(250, 'd').c_str(), 1);
    EXPECT_EQ(-1, GetCalibrationDirectory(CALDIR_CALIBRATION, calibration, sizeof calibration));
    EXPECT_EQ(-1, GetCalibrationDirectory(9, calibration, sizeof calibration));
}

TEST_F(Directories, EachDirectoryFitsABufferOfExactlyItsLengthAndNoLess)
{
    setenv("ZORCOMMON", "/data/zor", 1);
    const std::string calibration = "/data/zor/CameraFiles";
    const std::string documents = "/usr/local/share";
    const struct {
        int kind;
        const std::string& text;
    } cases[] = {{CALDIR_CALIBRATION, calibration}, {CALDIR_COMMON_DOCUMENTS, documents}};
    for (const auto& c : cases) {
        // Heap blocks of exactly the size given: the sanitizers see a write past them.
        const size_t exact = c.text.size() + 1;
        std::unique_ptr<char[]> fits(new char[exact]);
        ASSERT_EQ(0, GetCalibrationDirectory(c.kind, fits.get(), int(exact))) << c.text;
        EXPECT_EQ(c.text, fits.get());
        std::unique_ptr<char[]> shorter(new char[exact - 1]);
        std::memset(shorter.get(), 'x', exact - 1);
        EXPECT_EQ(-1, GetCalibrationDirectory(c.kind, shorter.get(), int(exact - 1))) << c.text;
        EXPECT_EQ(std::string(exact - 1, 'x'), std::string(shorter.get(), exact - 1)) << "refused: nothing written";
        EXPECT_EQ(-1, GetCalibrationDirectory(c.kind, shorter.get(), 0));
    }
}

} // namespace

// Large buffers: zeroed, writable to their last byte, and from one huge page on aligned to 2 MB,
// which the kernel needs to back them with huge pages; sizes on either side of the page and of
// its multiples, as the maps and frames of the three sensors have.
TEST(LargeBuffers, AreZeroedWritableAndAlignedFromOneHugePageOn)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    for (size_t bytes : {size_t(0), size_t(1), size_t(1280) * 1024, kHugePage - 1, kHugePage, kHugePage + 1,
                         size_t(2320) * 1728, size_t(2320) * 1728 * 2}) {
        auto* memory = static_cast<uint8_t*>(OsAllocateLarge(bytes));
        ASSERT_NE(nullptr, memory) << bytes;
        if (bytes >= kHugePage)
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(memory) % kHugePage) << bytes;
        EXPECT_TRUE(std::all_of(memory, memory + bytes, [](uint8_t b) { return b == 0; })) << bytes;
        if (bytes != 0) {
            std::memset(memory, 0xA5, bytes);
            EXPECT_EQ(0xA5, memory[bytes - 1]);
        }
        OsFreeLarge(memory, bytes);
    }
    OsFreeLarge(nullptr, kHugePage);
}
