// A calibration directory of the benchmark's own in /tmp, removed when the benchmark ends.
#ifndef KV_BENCH_CALIBRATION_FILE_H
#define KV_BENCH_CALIBRATION_FILE_H

#include "CalibrationWriter.h"
#include "KvCalibrationStore.h"
#include "TestCalibrationDirectory.h"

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
        m_directory = m_root + "/cal";
        KvTestSetCalibrationDirectory(m_directory.c_str());
    }
    ~BenchCalibrationDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    BenchCalibrationDirectory(const BenchCalibrationDirectory&) = delete;
    BenchCalibrationDirectory& operator=(const BenchCalibrationDirectory&) = delete;

    // Paths join directory and name with a backslash, an ordinary file name character here.
    void Write(uint32_t cameraNumber, const CalibrationWriter& file) const
    {
        char path[KV_CALIBRATION_PATH_SIZE];
        if (!MakeCalibrationFilePath(cameraNumber, path) || !file.WriteTo(path))
            std::abort();
    }

private:
    std::string m_root, m_directory;
};

#endif
