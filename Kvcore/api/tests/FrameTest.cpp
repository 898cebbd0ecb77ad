// The driver's exports in every tree (Kvcore.dll under Wine, libkvcore.so natively): argument
// checks in their order, the system parameter, the version and the list rules.
#include "Kvcore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Any value other than null passes the check for a null handle, which lets the tests reach the
// checks that come after it.
KvCameraHandle FakeCamera()
{
    // Never dereferenced: every call below fails a check before the handle is used.
    return reinterpret_cast<KvCameraHandle>(static_cast<uintptr_t>(0x1000));
}

TEST(KvcoreExports, VersionIsTheKitVersion)
{
    // Starting values that differ from the expected version, so an output that was not written
    // shows up as a mismatch.
    uint16_t major = 0xFFFF, minor = 0xFFFF;
    EXPECT_EQ(KV_SUCCESS, KvGetVersion(&major, &minor));
    EXPECT_EQ(KV_EXPECT_MAJOR, major);
    EXPECT_EQ(KV_EXPECT_MINOR, minor);

    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvGetVersion(nullptr, &minor));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvGetVersion(&major, nullptr));
}

// The parameter belongs to the driver, not to the test, and keeps its value between calls. The
// test expects 8 at its start and puts 8 back at its end, so that it can run again in the same
// process.
TEST(KvcoreExports, SystemParameter)
{
    int32_t value = 0;
    ASSERT_EQ(KV_SUCCESS, KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &value));
    EXPECT_EQ(8, value);
    // Both the id and the pointer are bad here; the answer shows that the id is checked first. The
    // next line, with a good id, reaches the pointer check.
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvGetSystemParameter(101, nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvSetSystemParameter(99, 16));
    EXPECT_EQ(KV_ERROR_INVALID_VALUE, KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, 256));
    ASSERT_EQ(KV_SUCCESS, KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &value));
    EXPECT_EQ(8, value) << "a refused value is not stored";
    EXPECT_EQ(KV_SUCCESS, KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, 0));
    ASSERT_EQ(KV_SUCCESS, KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(KV_SUCCESS, KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, 0x108));
    ASSERT_EQ(KV_SUCCESS, KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &value));
    EXPECT_EQ(0x108, value);
    EXPECT_EQ(KV_SUCCESS, KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, 8));
}

// Loads and unloads need not be paired: the second unload in a row succeeds as well, and the
// driver can be loaded again after it.
TEST(KvcoreExports, LoadAndUnloadAnyNumberOfTimes)
{
    EXPECT_EQ(KV_SUCCESS, KvLoadDriver());
    EXPECT_EQ(KV_SUCCESS, KvUnloadDriver());
    EXPECT_EQ(KV_SUCCESS, KvUnloadDriver());
    EXPECT_EQ(KV_SUCCESS, KvLoadDriver());
}

// After an unload with no enumeration following it, no key can be opened, including the extremes 0
// and 0xFFFFFFFF. The handle starts as null and must still be null after the four failures.
TEST(KvcoreExports, OpenWithoutDiscoveryFindsNoKey)
{
    KvCameraHandle camera = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvUnloadDriver());
    for (uint32_t key : {0u, 256u, 1282u, 0xFFFFFFFFu})
        EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(key, &camera)) << "key " << key;
    EXPECT_EQ(nullptr, camera);
    // Key 256 has just given KV_ERROR_NOT_FOUND, so this other code shows that the output pointer
    // is checked before the key is looked up.
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvOpenCamera(256, nullptr));
}

TEST(KvcoreExports, EnumRefusesBadArgumentsBeforeScanning)
{
    KvCameraDescriptor cameras[2];
    // The count goes in as the room in the array, and a room of 0 is refused.
    uint32_t count = 0;
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvEnumCameras(nullptr, cameras, &count));
    count = 2;
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvEnumCameras(nullptr, nullptr, &count));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvEnumCameras(nullptr, cameras, nullptr));
    // A refused call leaves the caller's count as it was.
    EXPECT_EQ(2u, count);
}

// Many of these calls also pass null outputs, which give KV_ERROR_INVALID_ARG once the handle is
// not null. Getting KV_ERROR_INVALID_HANDLE instead fixes the order: handle first, then the rest.
TEST(KvcoreExports, NullHandlesAreRefusedFirst)
{
    int32_t v = 0, v2 = 0;
    uint32_t u = 0, u2 = 0;
    uint8_t byte = 0;
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvCloseCamera(nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvGetCameraInfo(nullptr, 99, nullptr, nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvGetParameterAttribute(nullptr, 99, nullptr, nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvGetParameter(nullptr, 99, nullptr, nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvSetParameter(nullptr, 99, 0, 0));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvSendCommand(nullptr, 99));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvGetStatus(nullptr, nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvReadWriteEEPROM(nullptr, 0, nullptr, 0));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageClose(nullptr));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageCorrectData(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageGetCorrectionBuffer(nullptr, 0, 0, &byte, 1));
    (void)v, (void)v2, (void)u, (void)u2;
}

TEST(KvcoreExports, OutputPointersAreCheckedBeforeIds)
{
    int32_t v = 0;
    uint32_t u = 0;
    // The calls run while the array is being built, and the loop below only compares the stored
    // results. Id 16 appears with a null output and with both outputs present: the first gives
    // KV_ERROR_INVALID_ARG, the second KV_ERROR_INVALID_ID, which shows that pointers come before
    // ids.
    struct Case {
        const char* what;
        KvStatus actual;
        KvStatus expected;
    } cases[] = {
        {"info, value null", KvGetCameraInfo(FakeCamera(), 99, nullptr, &v), KV_ERROR_INVALID_ARG},
        {"info, second null", KvGetCameraInfo(FakeCamera(), 99, &v, nullptr), KV_ERROR_INVALID_ARG},
        {"attribute, minimum null", KvGetParameterAttribute(FakeCamera(), 16, nullptr, &u), KV_ERROR_INVALID_ARG},
        {"attribute, maximum null", KvGetParameterAttribute(FakeCamera(), 16, &u, nullptr), KV_ERROR_INVALID_ARG},
        {"attribute, id 16", KvGetParameterAttribute(FakeCamera(), 16, &u, &u), KV_ERROR_INVALID_ID},
        {"attribute, id -1", KvGetParameterAttribute(FakeCamera(), 0xFFFFFFFFu, &u, &u), KV_ERROR_INVALID_ID},
        {"get, value null", KvGetParameter(FakeCamera(), 16, nullptr, nullptr), KV_ERROR_INVALID_ARG},
        {"status, null", KvGetStatus(FakeCamera(), nullptr), KV_ERROR_INVALID_ARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.what;
}

// The new handle can only come back through the last argument, so a null there is an argument
// error, not a handle error.
TEST(KvcoreExports, ImageOpenRefusesANullHandleOutput)
{
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageOpen(1, 2, nullptr));
}

} // namespace
