// A private calibration directory for each native test, named by the environment as a user
// names it: files are written into it byte by byte, and everything is removed afterwards.
#ifndef KV_TEST_CALIBRATION_FIXTURE_H
#define KV_TEST_CALIBRATION_FIXTURE_H

#include "CalibrationWriter.h"
#include "KvCalibrationStore.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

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
        // The driver's calibration directory is "$ZORCOMMON/CameraFiles".
        m_directory = m_root + "/CameraFiles";
        ASSERT_TRUE(std::filesystem::create_directory(m_directory));
        setenv("ZORCOMMON", m_root.c_str(), 1);
        m_opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_LE(0, m_opens);
        ASSERT_LE(0, inotify_add_watch(m_opens, m_directory.c_str(), IN_OPEN));
    }

    void TearDown() override
    {
        unsetenv("ZORCOMMON");
        if (m_opens >= 0)
            close(m_opens);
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

    // How often files of the calibration directory were opened so far (the kernel reports every
    // open as it happens): shows when the driver reads the calibration file.
    unsigned FileOpens()
    {
        alignas(inotify_event) char events[4096];
        ssize_t got;
        while ((got = read(m_opens, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                m_openCount += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_openCount;
    }

    std::string m_root;
    std::string m_directory;
    int m_opens = -1;
    unsigned m_openCount = 0;
};

#endif
