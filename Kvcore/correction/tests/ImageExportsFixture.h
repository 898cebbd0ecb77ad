// The image exports of the driver against calibration files of the test's own: a folder that
// "ZORCOMMON" names (its "CameraFiles" folder holds the files), removed with everything in it at
// the test's end.
#pragma once

#include "CalibrationWriter.h"
#include "Kvcore.h"
#include "OsPlatform.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace image_exports {

constexpr uint32_t kCamera = 987654;               // vemto_tq_00987654.dat
constexpr uint32_t kLongNumberCamera = 1234567890; // vemto_12_3456_7890.dat
constexpr uint32_t kVariant1MapSize = 1280 * 1024;

inline std::string FileName(uint32_t cameraNumber)
{
    char name[64];
    if (cameraNumber < 1000000)
        std::snprintf(name, sizeof name, "vemto_tq_%08u.dat", cameraNumber);
    else
        std::snprintf(name, sizeof name, "vemto_%02u_%04u_%04u.dat", cameraNumber / 100000000,
                      cameraNumber / 10000 % 10000, cameraNumber % 10000);
    return name;
}

class ImageExports : public ::testing::Test {
protected:
    // The folder ZORCOMMON names at the start of every test.
    std::string CommonFolder() const { return root_.PathOf("Common"); }
    std::string CalibrationFolder() const { return CommonFolder() + kOsPathSeparator + "CameraFiles"; }

    void MakeCalibrationFolder()
    {
        ASSERT_TRUE(root_.MakeSubfolder("Common"));
        ASSERT_TRUE(root_.MakeSubfolder(std::string("Common") + kOsPathSeparator + "CameraFiles"));
    }

    void WriteFile(const std::string& path, const CalibrationWriter& file) { ASSERT_TRUE(file.WriteTo(path)) << path; }

    // A calibration file whose offset map 0 starts with the byte marker.
    void WriteMarkedFile(const std::string& folder, uint8_t marker)
    {
        WriteFile(folder + kOsPathSeparator + FileName(kCamera), CalibrationWriter().Record(1, 1, 1, 8, {marker}));
    }

    // The marker of the file the driver reads for kCamera: 0 when it finds none.
    static int DirectoryInUse()
    {
        KvImageHandle image = nullptr;
        if (KvImageOpen(kCamera, 1, &image) != KV_SUCCESS)
            return -1;
        std::vector<uint8_t> map(kVariant1MapSize, 0xEE);
        KvStatus status = KvImageGetCorrectionBuffer(image, 0, KV_CORRECT_OFFSET, map.data(), uint32_t(map.size()));
        KvImageClose(image);
        return status == KV_ERROR_NO_BUFFER ? 0 : (status == KV_SUCCESS ? map[0] : -2);
    }

    TestFolder root_;
    ScopedEnvironment zorCommon_{"ZORCOMMON", CommonFolder().c_str()};
};

} // namespace image_exports
