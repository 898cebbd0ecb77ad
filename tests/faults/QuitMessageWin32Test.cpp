// The way out of a busy wait that only Windows has: the application's quit message ends the
// wait of a block load and stays queued for the application's own message loop. (Linux has no
// message queue; there the wait ends by its own bound.)
#include "FaultRig.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(SessionFaults, QuitMessageEndsTheWaitOfABlockLoad)
{
    const uint32_t number = 931004;
    ConfigurationFolder configurations;
    CalibrationLines calibration(number);
    Session session("class1", number, "busy_polls = 1\n");
    KvCameraHandle camera = session.Handle();
    ASSERT_NE(nullptr, camera);
    int32_t hasFile = 0, second = 0;
    ASSERT_EQ(KV_SUCCESS, KvGetCameraInfo(camera, KV_INFO_CALIBRATION_FILE, &hasFile, &second));
    ASSERT_EQ(1, hasFile);

    // A gain change uploads the gain's calibration line and waits for the camera; this one stays
    // busy, and only the application's quit message ends the wait.
    ASSERT_EQ(SIM_OK, session.Sim().SetFaults(0, SIM_FAULT_BUSY_FOREVER));
    SimCounters before{}, after{};
    ASSERT_EQ(SIM_OK, session.Sim().GetCounters(0, &before));
    PostQuitMessage(7);
    EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, 1, 0));
    ASSERT_EQ(SIM_OK, session.Sim().GetCounters(0, &after));
    EXPECT_EQ(before.commands + 1, after.commands) << "the block load was started";
    EXPECT_GE(after.statusPolls - before.statusPolls, 1u);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit message stays queued";
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), message.message);
    EXPECT_EQ(7u, message.wParam);

    ASSERT_EQ(SIM_OK, session.Sim().SetFaults(0, 0));
    EXPECT_EQ(KV_SUCCESS, session.Close());
}

} // namespace
