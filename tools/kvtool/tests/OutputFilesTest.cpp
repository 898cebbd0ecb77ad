// The platform's part of kvtool's rule for files, called directly, so that it holds also when a
// name appears after the checks that come before any work: the exclusive creation, and the
// rename that replaces only a regular file, and only when asked to.
#include "KvToolOutputFiles.h"
#include "KvToolPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What lies at the target name before the call.
enum class Planted { Nothing, File, Folder, LinkToFile, DanglingLink, Fifo };

struct RenameCase {
    const char* name;
    Planted planted;
    bool replace;
    bool renamed;
};

class OutputFiles : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("kvtool-output-files-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        Write(m_folder / "outside.txt", "not kvtool's");
    }
    void TearDown() override { fs::remove_all(m_folder); }

    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const fs::path& path)
    {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void Plant(Planted planted, const fs::path& at)
    {
        switch (planted) {
        case Planted::File: Write(at, "earlier"); break;
        case Planted::Folder: fs::create_directory(at); break;
        case Planted::LinkToFile: fs::create_symlink(m_folder / "outside.txt", at); break;
        case Planted::DanglingLink: fs::create_symlink(m_folder / "nowhere.txt", at); break;
        case Planted::Fifo: ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); break;
        default: break;
        }
    }

    fs::path m_folder;
};

class CreateNew : public OutputFiles, public testing::WithParamInterface<Planted> {};

TEST_P(CreateNew, CreatesOnlyWhereNothingIs)
{
    const fs::path path = m_folder / "out.part";
    Plant(GetParam(), path);
    std::string reason;
    std::FILE* file = KvToolCreateNew(path.string(), &reason);
    if (GetParam() == Planted::Nothing) {
        ASSERT_NE(file, nullptr) << reason;
        std::fclose(file);
        return;
    }
    EXPECT_EQ(file, nullptr);
    if (file != nullptr)
        std::fclose(file);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Read(m_folder / "outside.txt"), "not kvtool's");
    EXPECT_FALSE(fs::exists(m_folder / "nowhere.txt")); // a dangling link is not followed
}

INSTANTIATE_TEST_SUITE_P(Names, CreateNew,
                         testing::Values(Planted::Nothing, Planted::File, Planted::Folder, Planted::LinkToFile,
                                         Planted::DanglingLink, Planted::Fifo));

class RenameSafely : public OutputFiles, public testing::WithParamInterface<RenameCase> {};

TEST_P(RenameSafely, ReplacesOnlyARegularFileAndOnlyWhenAsked)
{
    const RenameCase c = GetParam();
    const fs::path from = m_folder / "out.part", to = m_folder / "out";
    Write(from, "new");
    Plant(c.planted, to);
    std::string reason;
    EXPECT_EQ(KvToolRenameSafely(from.string(), to.string(), c.replace, &reason), c.renamed) << reason;
    fs::file_status status = fs::symlink_status(to);
    if (c.renamed) {
        EXPECT_TRUE(fs::is_regular_file(status));
        EXPECT_EQ(Read(to), "new");
        EXPECT_FALSE(fs::exists(from));
        return;
    }
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Read(from), "new");
    EXPECT_EQ(Read(m_folder / "outside.txt"), "not kvtool's");
    if (c.planted == Planted::File)
        EXPECT_EQ(Read(to), "earlier");
}

const RenameCase kRenames[] = {
    {"nothing", Planted::Nothing, false, true},
    {"nothingReplace", Planted::Nothing, true, true},
    {"file", Planted::File, false, false},
    {"fileReplace", Planted::File, true, true},
    {"folderReplace", Planted::Folder, true, false},
    {"linkReplace", Planted::LinkToFile, true, false},
    {"danglingLink", Planted::DanglingLink, false, false},
    {"fifoReplace", Planted::Fifo, true, false},
};

INSTANTIATE_TEST_SUITE_P(Targets, RenameSafely, testing::ValuesIn(kRenames),
                         [](const testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// The whole-file writer: written under NAME.part and renamed; a kept NAME.part is never used, and
// is replaced only when it is a regular file and --replace was given.
TEST_F(OutputFiles, WholeFileNeverWritesThroughItsPart)
{
    const fs::path out = m_folder / "block.bin", part = m_folder / "block.bin.part";
    std::string error;
    fs::create_symlink(m_folder / "outside.txt", part);
    EXPECT_FALSE(KvToolWriteWholeFile(out.string(), "data", 4, true, &error));
    EXPECT_EQ(Read(m_folder / "outside.txt"), "not kvtool's");
    EXPECT_FALSE(fs::exists(out));
    fs::remove(part);
    Write(part, "kept");
    EXPECT_FALSE(KvToolWriteWholeFile(out.string(), "data", 4, false, &error));
    EXPECT_EQ(Read(part), "kept");
    EXPECT_TRUE(KvToolWriteWholeFile(out.string(), "data", 4, true, &error)) << error;
    EXPECT_EQ(Read(out), "data");
    EXPECT_FALSE(fs::exists(part));
}

} // namespace
