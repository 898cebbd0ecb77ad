// The driver state's lists and system parameter, on the portable core.
#include "KvDriverState.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The lists and the baud rate live in the global g_driver, which outlives each test, so every test
// must hand the next one empty lists and the starting preference. BaudRateRules relies on this:
// its first check expects 8 whichever test ran before it.
class DriverStateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        KvFreeDriverLists();
        g_driver.preferredBaudRate = KV_BAUD_57600;
    }

    // Builds the smallest descriptor these tests need: all bytes zero except the structure size
    // and the key that KvFindDescriptor searches by.
    static KvCameraDescriptor Descriptor(uint32_t key)
    {
        KvCameraDescriptor d;
        std::memset(&d, 0, sizeof d);
        d.structSize = KV_CAMERA_DESCRIPTOR_SIZE;
        d.cameraKey = key;
        return d;
    }
};

TEST_F(DriverStateTest, BaudRateRules)
{
    int32_t value = -1;
    EXPECT_EQ(KV_SUCCESS, KvGetSystemParameterValue(KV_SYSPARAM_BAUD_RATE, &value));
    EXPECT_EQ(8, value) << "the preference before any set";

    // The rows run in order against one stored value, and `stored` is what a read must return
    // after the row's call. A refused row therefore repeats the earlier value: the first three
    // keep 8, while the fourth stores 0. The value -1 is accepted although 256 is refused, so the
    // rule is not a plain upper limit.
    struct Case {
        int32_t id;
        int32_t value;
        KvStatus expected;
        int32_t stored;
    } cases[] = {
        {101, 16, KV_ERROR_INVALID_ID, 8},
        {KV_SYSPARAM_BAUD_RATE, 256, KV_ERROR_INVALID_VALUE, 8},
        {KV_SYSPARAM_BAUD_RATE, 0x7FFFFF00, KV_ERROR_INVALID_VALUE, 8},
        {KV_SYSPARAM_BAUD_RATE, 0, KV_SUCCESS, 0},
        {KV_SYSPARAM_BAUD_RATE, 0x108, KV_SUCCESS, 0x108},
        {KV_SYSPARAM_BAUD_RATE, -1, KV_SUCCESS, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, KvSetSystemParameterValue(c.id, c.value)) << "id " << c.id << " value " << c.value;
        ASSERT_EQ(KV_SUCCESS, KvGetSystemParameterValue(KV_SYSPARAM_BAUD_RATE, &value));
        EXPECT_EQ(c.stored, value) << "after id " << c.id << " value " << c.value;
    }
    // The id is checked before the pointer.
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvGetSystemParameterValue(101, nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvGetSystemParameterValue(KV_SYSPARAM_BAUD_RATE, nullptr));
}

// Key 256 is listed twice with different DLL names, so the name that comes back tells which entry
// was found: clsercor.dll, the one appended first.
TEST_F(DriverStateTest, DescriptorListKeepsOrderAndFindsTheFirstMatch)
{
    ASSERT_TRUE(KvAppendDescriptor(Descriptor(256), "clsercor.dll"));
    ASSERT_TRUE(KvAppendDescriptor(Descriptor(1282), "clserbit.dll"));
    ASSERT_TRUE(KvAppendDescriptor(Descriptor(256), "clsersim.dll"));

    const DescriptorNode* found = KvFindDescriptor(256);
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("clsercor.dll", found->dllFileName);
    ASSERT_NE(nullptr, KvFindDescriptor(1282));
    EXPECT_EQ(nullptr, KvFindDescriptor(1283));

    KvClearDescriptors();
    EXPECT_EQ(nullptr, g_driver.descriptorList);
    EXPECT_EQ(nullptr, KvFindDescriptor(256));
}

TEST_F(DriverStateTest, DllFileNameMustFitWhole)
{
    // The open loads the DLL again by this name: a cut name would load another file, or none.
    struct Case {
        // 127 characters is the longest name kept. At 128 the append returns false.
        size_t length;
        bool kept;
    } cases[] = {{127, true}, {128, false}, {250, false}};
    for (const Case& c : cases) {
        // The prefix and the extension take 5 + 4 = 9 characters, so the filler makes up the rest:
        // 118 for a length of 127.
        std::string name = "clser" + std::string(c.length - 9, 'x') + ".dll";
        ASSERT_EQ(c.length, name.size());
        EXPECT_EQ(c.kept, KvAppendDescriptor(Descriptor(7), name.c_str())) << c.length << " characters";
        const DescriptorNode* node = KvFindDescriptor(7);
        // A refused append must leave no node behind, not even one with a shortened name. The
        // lookup can only see this case's entry because the list is cleared at the end of each
        // pass.
        ASSERT_EQ(c.kept, node != nullptr) << c.length << " characters";
        if (node != nullptr)
            EXPECT_STREQ(name.c_str(), node->dllFileName);
        KvClearDescriptors();
    }
}

TEST_F(DriverStateTest, RemoveTakesTheFirstEntryOfAnObjectOnly)
{
    // Made-up addresses serve as identities: the test compares them and never reads through them.
    auto* a = reinterpret_cast<CImageCorrection*>(0x1000);
    auto* b = reinterpret_cast<CImageCorrection*>(0x2000);
    ASSERT_TRUE(KvAppendImage(a));
    ASSERT_TRUE(KvAppendImage(b));
    ASSERT_TRUE(KvAppendImage(a));

    // The list a, b, a becomes b, a: the head goes and the later entry of the same object stays.
    KvRemoveImage(a);
    ASSERT_NE(nullptr, g_driver.imageList);
    EXPECT_EQ(b, g_driver.imageList->image);
    ASSERT_NE(nullptr, g_driver.imageList->next);
    EXPECT_EQ(a, g_driver.imageList->next->image);

    KvRemoveImage(reinterpret_cast<CImageCorrection*>(0x3000)); // not listed: nothing changes
    EXPECT_EQ(b, g_driver.imageList->image);
}

TEST_F(DriverStateTest, FreeingTheListsKeepsDirectoryAndBaudRate)
{
    std::strcpy(g_driver.serialDirectory, "C:\\serial");
    // Differs from the value TearDown sets, so a free that reset the preference would be noticed.
    g_driver.preferredBaudRate = KV_BAUD_115200;
    ASSERT_TRUE(KvAppendDescriptor(Descriptor(256), "clsercor.dll"));
    ASSERT_TRUE(KvAppendOpenCamera(reinterpret_cast<CCamera*>(0x10), Descriptor(256)));
    ASSERT_TRUE(KvAppendImage(reinterpret_cast<CImageCorrection*>(0x20)));

    KvFreeDriverLists();
    KvFreeDriverLists(); // any number of times
    EXPECT_EQ(nullptr, g_driver.descriptorList);
    EXPECT_EQ(nullptr, g_driver.openCameraList);
    EXPECT_EQ(nullptr, g_driver.imageList);
    EXPECT_STREQ("C:\\serial", g_driver.serialDirectory);
    EXPECT_EQ(KV_BAUD_115200, g_driver.preferredBaudRate);
    // TearDown restores the baud rate but not the directory, so the test empties it itself.
    g_driver.serialDirectory[0] = '\0';
}

} // namespace
