// The serial directory from HKEY_LOCAL_MACHINE\Software\cameralink "CLSERIALPATH", and the two
// trimming rules. The test sets the value in its own Wine prefix and restores the key after.
#include "SerialDirectory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Keeps the tests from leaving a trace in the machine-wide key: the value is saved before each
// test and put back after it, so every test may overwrite or delete it freely.
class SerialDirectoryRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opens the key or creates it if absent. Writing under HKEY_LOCAL_MACHINE needs the
        // matching rights; if the call fails, the assertion keeps the test body from running.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\cameralink", 0, nullptr, 0,
                                                 KEY_READ | KEY_WRITE, nullptr, &key_, nullptr));
        saved_.resize(1024);
        DWORD size = static_cast<DWORD>(saved_.size());
        hadValue_ = RegQueryValueExA(key_, "CLSERIALPATH", nullptr, &savedType_, reinterpret_cast<BYTE*>(&saved_[0]),
                                     &size) == ERROR_SUCCESS;
        // Cut to the number of bytes read, terminator included if there was one, so that TearDown
        // can write back the same bytes with the same type.
        saved_.resize(size);
        char system[MAX_PATH];
        GetSystemDirectoryA(system, MAX_PATH);
        systemDirectory_ = system;
    }

    void TearDown() override
    {
        // A value that did not exist before is deleted again rather than left behind as an empty
        // one.
        if (hadValue_)
            RegSetValueExA(key_, "CLSERIALPATH", 0, savedType_, reinterpret_cast<const BYTE*>(saved_.data()),
                           static_cast<DWORD>(saved_.size()));
        else
            RegDeleteValueA(key_, "CLSERIALPATH");
        RegCloseKey(key_);
    }

    // With terminated false the stored size leaves out the closing zero, which lets a test store
    // text the way a careless installer might.
    void SetValue(const std::string& text, DWORD type = REG_SZ, bool terminated = true)
    {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(key_, "CLSERIALPATH", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + (terminated ? 1 : 0))));
    }

    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD savedType_ = 0;
    std::string saved_;
    std::string systemDirectory_;
};

// Locating returns the value as stored, while the driver and lister forms each drop a single
// backslash, so two at the end leave one. The last row shows that an environment name in the value
// is not expanded.
TEST_F(SerialDirectoryRegistry, ValueWithTrailingBackslashesLosesOne)
{
    struct Case {
        const char* value;
        const char* driver;
        const char* lister;
    } cases[] = {
        {"C:\\grabbers\\serial\\", "C:\\grabbers\\serial", "C:\\grabbers\\serial"},
        {"C:\\grabbers\\serial\\\\", "C:\\grabbers\\serial\\", "C:\\grabbers\\serial\\"},
        {"C:\\grabbers\\serial", "C:\\grabbers\\serial", "C:\\grabbers\\serial"},
        {"%SystemRoot%\\serial", "%SystemRoot%\\serial", "%SystemRoot%\\serial"},
    };
    for (const Case& c : cases) {
        SetValue(c.value);
        char raw[CL_DIRECTORY_SIZE] = {};
        EXPECT_TRUE(LocateSerialDirectory(raw)) << c.value;
        EXPECT_STREQ(c.value, raw);
        char driver[CL_DIRECTORY_SIZE] = {};
        // A null directory makes the driver form look up the registry itself.
        EXPECT_TRUE(DriverSerialDirectory(nullptr, driver));
        EXPECT_STREQ(c.driver, driver) << c.value;
        char lister[CL_DIRECTORY_SIZE] = {};
        EXPECT_TRUE(ListerSerialDirectory(lister));
        EXPECT_STREQ(c.lister, lister) << c.value;
    }
}

// All three give the system directory, but the results differ: locating and the lister form return
// false to say that the value was missing, whereas the driver form returns true because it has a
// usable directory.
TEST_F(SerialDirectoryRegistry, WithoutTheValueTheSystemDirectoryIsUsed)
{
    RegDeleteValueA(key_, "CLSERIALPATH");
    char raw[CL_DIRECTORY_SIZE];
    EXPECT_FALSE(LocateSerialDirectory(raw));
    EXPECT_EQ(systemDirectory_, raw);
    char lister[CL_DIRECTORY_SIZE];
    EXPECT_FALSE(ListerSerialDirectory(lister));
    EXPECT_EQ(systemDirectory_, lister);
    char driver[CL_DIRECTORY_SIZE];
    EXPECT_TRUE(DriverSerialDirectory(nullptr, driver));
    EXPECT_EQ(systemDirectory_, driver);
}

TEST_F(SerialDirectoryRegistry, ValueThatDoesNotFitCountsAsUnreadable)
{
    SetValue(std::string(255, 'd')); // 255 characters and the terminator fill the buffer
    char raw[CL_DIRECTORY_SIZE];
    EXPECT_TRUE(LocateSerialDirectory(raw));
    EXPECT_EQ(std::string(255, 'd'), raw);

    // 256 bytes fill the buffer exactly and leave no place for the closing zero, so the value is
    // refused rather than cut.
    SetValue(std::string(256, 'd'), REG_BINARY, false); // no room for a terminator
    EXPECT_FALSE(LocateSerialDirectory(raw));
    EXPECT_EQ(systemDirectory_, raw);

    SetValue(std::string(300, 'd'));
    EXPECT_FALSE(LocateSerialDirectory(raw));
    EXPECT_EQ(systemDirectory_, raw);

    // Eight characters without a zero. The buffer still holds the system directory from the step
    // before, so the match proves that a terminator was added after the text.
    SetValue("C:\\short", REG_BINARY, false); // stored without its terminator
    EXPECT_TRUE(LocateSerialDirectory(raw));
    EXPECT_STREQ("C:\\short", raw);
}

// A given directory is trimmed by the same rule as one from the registry. 256 characters need 257
// bytes with the terminator; the call then returns false and the caller's buffer keeps its earlier
// text.
TEST(SerialDirectoryGiven, DriverTrimsAGivenDirectoryAndRefusesOneThatDoesNotFit)
{
    char driver[CL_DIRECTORY_SIZE] = "untouched";
    EXPECT_TRUE(DriverSerialDirectory("D:\\given\\", driver));
    EXPECT_STREQ("D:\\given", driver);
    EXPECT_TRUE(DriverSerialDirectory("D:\\given\\\\", driver));
    EXPECT_STREQ("D:\\given\\", driver);
    std::strcpy(driver, "untouched");
    EXPECT_FALSE(DriverSerialDirectory(std::string(256, 'g').c_str(), driver));
    EXPECT_STREQ("untouched", driver);
}

} // namespace
