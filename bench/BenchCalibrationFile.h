// A calibration directory of the benchmark's own in /tmp, removed when the benchmark ends.
#ifndef KV_BENCH_CALIBRATION_FILE_H
#define KV_BENCH_CALIBRATION_FILE_H

#include "CalibrationWriter.h"
#include "KvCalibrationStore.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class BenchCalibrationDirectory {
public:
    BenchCalibrationDirectory()
    {
        char pattern[] = "/tmp/kvbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        m_root = pattern;
        // The driver's calibration directory is "$ZORCOMMON/CameraFiles".
        std::filesystem::create_directory(m_root + "/CameraFiles");
        setenv("ZORCOMMON", m_root.c_str(), 1);
    }
    ~BenchCalibrationDirectory()
    {
        unsetenv("ZORCOMMON");
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    BenchCalibrationDirectory(const BenchCalibrationDirectory&) = delete;
    BenchCalibrationDirectory& operator=(const BenchCalibrationDirectory&) = delete;

    void Write(uint32_t cameraNumber, const CalibrationWriter& file) const
    {
        char path[KV_CALIBRATION_PATH_SIZE];
        if (!MakeCalibrationFilePath(cameraNumber, path) || !file.WriteTo(path))
            std::abort();
    }

private:
    std::string m_root;
};

#endif
