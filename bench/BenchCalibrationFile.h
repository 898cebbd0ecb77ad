// A calibration directory of the benchmark's own in the system's temporary folder (/tmp, or the
// user's Temp folder under Windows), named by ZORCOMMON for this process and removed when the
// benchmark ends.
#ifndef KV_BENCH_CALIBRATION_FILE_H
#define KV_BENCH_CALIBRATION_FILE_H

#include "CalibrationWriter.h"
#include "KvCalibrationStore.h"
#include "OsPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

class BenchCalibrationDirectory {
public:
    BenchCalibrationDirectory()
    {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path temporary = fs::temp_directory_path(error);
        if (error)
            Fail("no temporary folder");
        // A fresh folder: several benchmarks may run side by side.
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::mt19937 random(std::random_device{}() ^ uint32_t(now));
        for (int attempt = 0; m_root.empty(); ++attempt) {
            if (attempt == 100)
                Fail("cannot create a folder in the temporary folder");
            const fs::path candidate = temporary / ("kvbench-" + std::to_string(random() % 1000000));
            if (fs::create_directory(candidate, error))
                m_root = candidate;
        }
        // The driver's calibration directory is "<ZORCOMMON>/CameraFiles".
        if (!fs::create_directory(m_root / "CameraFiles", error) ||
            !OsSetEnvironment("ZORCOMMON", m_root.string().c_str()))
            Fail("cannot prepare the calibration folder");
        // Under Windows a registry value of the kit's installer names the calibration folder
        // before ZORCOMMON does; the benchmark must not write its files into a real one.
        char path[KV_CALIBRATION_PATH_SIZE];
        if (!MakeCalibrationFilePath(0, path) ||
            !fs::equivalent(fs::path(path).parent_path(), m_root / "CameraFiles", error))
            Fail("the calibration folder is set elsewhere (registry value CalibrationFileDirectory)");
    }
    // ZORCOMMON keeps naming the removed folder: the directory lives as long as the process.
    ~BenchCalibrationDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    BenchCalibrationDirectory(const BenchCalibrationDirectory&) = delete;
    BenchCalibrationDirectory& operator=(const BenchCalibrationDirectory&) = delete;

    void Write(uint32_t cameraNumber, const CalibrationWriter& file) const
    {
        char path[KV_CALIBRATION_PATH_SIZE];
        if (!MakeCalibrationFilePath(cameraNumber, path) || !file.WriteTo(path))
            Fail("cannot write a calibration file");
    }

private:
    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "benchmark calibration directory: %s\n", what);
        std::abort();
    }

    std::filesystem::path m_root;
};

#endif
