// Who kvtool serve lets in, and which files it takes: the Host, Origin and token rules, and the
// served folder's names, as tables of cases.
#include "KvServeFiles.h"
#include "KvServeSecurity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct HostCase {
    const char* host;
    const char* listen;
    bool allowed;
};

TEST(ServeAccess, HostNamesTheServerWithItsPort)
{
    const HostCase cases[] = {
        {"127.0.0.1:8080", "127.0.0.1", true},
        {"localhost:8080", "127.0.0.1", true},
        {"LOCALHOST:8080", "127.0.0.1", true},
        {"[::1]:8080", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.1", false},
        {"127.0.0.1:80", "127.0.0.1", false},
        {"localhost:8080.example", "127.0.0.1", false},
        {"camera.example:8080", "127.0.0.1", false},
        {"", "127.0.0.1", false},
        {"192.168.1.5:8080", "192.168.1.5", true},
        {"localhost:8080", "192.168.1.5", false},
        {"[::1]:8080", "::1", true},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(c.allowed, KvServeHostAllowed(c.host, c.listen, 8080)) << c.host << " on " << c.listen;
}

TEST(ServeAccess, OriginIsTheServerItself)
{
    const HostCase cases[] = {
        {"http://127.0.0.1:8080", "127.0.0.1", true},   {"http://localhost:8080", "127.0.0.1", true},
        {"https://127.0.0.1:8080", "127.0.0.1", false}, {"null", "127.0.0.1", false},
        {"http://127.0.0.1:8081", "127.0.0.1", false},  {"http://camera.example", "127.0.0.1", false},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(c.allowed, KvServeOriginAllowed(c.host, c.listen, 8080)) << c.host;
}

TEST(ServeAccess, TokenFromTheBearerHeaderComparedWhole)
{
    const std::string token = KvServeMakeToken();
    ASSERT_EQ(64u, token.size());
    EXPECT_NE(token, KvServeMakeToken());
    EXPECT_EQ(token, KvServeBearerToken("Bearer " + token));
    EXPECT_EQ(token, KvServeBearerToken("bearer " + token));
    EXPECT_EQ("", KvServeBearerToken("Basic " + token));
    EXPECT_EQ("", KvServeBearerToken("Bearer "));
    EXPECT_TRUE(KvServeSameSecret(token, token));
    EXPECT_FALSE(KvServeSameSecret(token.substr(0, 63), token));
    EXPECT_FALSE(KvServeSameSecret(token + "0", token));
    EXPECT_FALSE(KvServeSameSecret(std::string(64, '0'), token));
    EXPECT_FALSE(KvServeSameSecret("", ""));
}

TEST(ServeAccess, OnlyPlainNamesOfRegularFilesOfTheFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kv-serve-files-" + KvServeMakeToken().substr(0, 8));
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "frame.raw") << "frame";
    std::ofstream(folder.parent_path() / "outside.raw") << "outside";
    fs::create_symlink(folder.parent_path() / "outside.raw", folder / "link.raw");
    KvServeFiles files(folder.string());
    std::string why;
    EXPECT_EQ((folder / "frame.raw").string(), files.Input("frame.raw", &why));
    struct Refused {
        const char* name;
        const char* why;
    };
    const Refused inputs[] = {{"../outside.raw", "not a plain file name"},
                              {"sub/x", "not a plain file name"},
                              {"..", "not a plain file name"},
                              {"sub", "not a regular file"},
                              {"link.raw", "not a regular file"},
                              {"missing.raw", "no file"},
                              {"", "1 to 255 characters"},
                              {"a\\b", "not a plain file name"}};
    for (const Refused& r : inputs) {
        why.clear();
        EXPECT_EQ("", files.Input(r.name, &why)) << r.name;
        EXPECT_NE(std::string::npos, why.find(r.why)) << r.name << ": " << why;
    }
    EXPECT_EQ("", files.Output("frame.raw", false, &why));
    EXPECT_NE(std::string::npos, why.find("\"replace\": true")) << why;
    EXPECT_EQ((folder / "frame.raw").string(), files.Output("frame.raw", true, &why));
    EXPECT_EQ("", files.Output("sub", true, &why));
    const nlohmann::ordered_json listed = files.List();
    ASSERT_EQ(1u, listed.size()); // the link and the folder are not listed
    EXPECT_EQ("frame.raw", listed[0]["name"]);
    EXPECT_EQ(5u, listed[0]["size"]);
    EXPECT_FALSE(KvServeFiles("").Enabled());
    EXPECT_EQ("", KvServeFiles("").Input("frame.raw", &why));
    fs::remove_all(folder);
    fs::remove(folder.parent_path() / "outside.raw");
}

TEST(ServeAccess, NamesWindowsTakesForDevicesOrShortens)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kv-serve-names-" + KvServeMakeToken().substr(0, 8));
    fs::create_directories(folder);
    KvServeFiles files(folder.string());
    struct NameCase {
        const char* name;
        const char* why; // "" when the name is a file's
    };
    const NameCase cases[] = {
        {"NUL", "a device"},
        {"nul.png", "a device"},
        {"Aux.raw", "a device"},
        {"CON.tar.gz", "a device"},
        {"prn", "a device"},
        {"COM1.png", "a device"},
        {"com9", "a device"},
        {"LPT1.txt", "a device"},
        {"lpt0.png", "a device"},
        {"NUL .png", "a device"},
        {"COM\xC2\xB9.png", "a device"},
        {"conout$.txt", "a device"},
        {"a.png.", "ends in a dot"},
        {"a.png ", "ends in a dot"},
        {"...", "ends in a dot"},
        {"NULL.png", ""},
        {"nul_.png", ""},
        {"COM10.png", ""},
        {"LPT.png", ""},
        {"console.png", ""},
        {"xCOM1.png", ""},
        {"a.CON", ""},
        {".nul", ""},
        {"COMA.png", ""},
    };
    for (const NameCase& c : cases) {
        std::string why;
        const std::string path = files.Output(c.name, false, &why);
        if (*c.why == '\0') {
            EXPECT_EQ((folder / c.name).string(), path) << c.name << ": " << why;
        } else {
            EXPECT_EQ("", path) << c.name;
            EXPECT_NE(std::string::npos, why.find(c.why)) << c.name << ": " << why;
        }
    }
    fs::remove_all(folder);
}

} // namespace
