// A private calibration directory for each native test: files are written into it byte by byte,
// and everything is removed afterwards.
#ifndef KV_TEST_CALIBRATION_FIXTURE_H
#define KV_TEST_CALIBRATION_FIXTURE_H

#include "CalibrationWriter.h"
#include "KvCalibrationStore.h"
#include "TestCalibrationDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class CalibrationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kvcal-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_root = pattern;
        // Paths join the directory and the name with a backslash, which is an ordinary file name
        // character here: the files land in m_root, named "cal\vemto_...".
        m_directory = m_root + "/cal";
        KvTestSetCalibrationDirectory(m_directory.c_str());
    }

    void TearDown() override
    {
        KvTestSetCalibrationDirectory(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    void Write(uint32_t cameraNumber, const CalibrationWriter& file)
    {
        char path[KV_CALIBRATION_PATH_SIZE];
        ASSERT_TRUE(MakeCalibrationFilePath(cameraNumber, path));
        ASSERT_TRUE(file.WriteTo(path)) << path;
    }

    void WriteBytes(uint32_t cameraNumber, const std::vector<uint8_t>& bytes)
    {
        char path[KV_CALIBRATION_PATH_SIZE];
        ASSERT_TRUE(MakeCalibrationFilePath(cameraNumber, path));
        std::FILE* f = std::fopen(path, "wb");
        ASSERT_NE(nullptr, f);
        if (!bytes.empty())
            ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }

    std::string m_root;
    std::string m_directory;
};

#endif
