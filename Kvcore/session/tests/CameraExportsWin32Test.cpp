// The camera exports where only Windows has the rule: without KVCORE_CONFIG_DIR the
// configuration files live in the system directory.
#include "CameraExportsFixture.h"

#include <windows.h>

namespace camera_exports {
namespace {

TEST_F(CameraExports, ConfigurationFileInTheSystemDirectoryByDefault)
{
    configurations_.Release();
    char directory[MAX_PATH];
    const UINT n = GetSystemDirectoryA(directory, sizeof directory);
    ASSERT_TRUE(n > 0 && n < sizeof directory);
    const std::string path = std::string(directory) + "\\0000910001.xml";
    if (OsFileExists(path.c_str()))
        GTEST_SKIP() << path << " exists already; it is not ours to remove";
    Machine();
    KvCameraHandle camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, 2, 0));
    Close(camera);
    const std::string saved = ReadFileText(path);
    DeleteFileA(path.c_str());
    EXPECT_NE(std::string::npos, saved.find("  <Gain>2</Gain>\r\n")) << path << ": " << saved;
    EXPECT_FALSE(OsFileExists(ConfigPath(910001).c_str())) << "the test's own folder is not in use";
}

} // namespace
} // namespace camera_exports
