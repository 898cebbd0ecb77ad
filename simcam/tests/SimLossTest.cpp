// A camera that is lost and comes back, as the driver's port operations see it: powered off,
// cable pulled, moved to another port; by the inspection functions and by the configuration.
#include "ClProtocol.h"
#include "SimTestSupport.h"
#include "clsersim.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* const kThreePorts = "[port0]\ncamera = class2\ncamera_number = 4711\n[port1]\ncamera = class1\n"
                                "[port2]\ncamera = none\n";

// True when the camera on `port` answers with its information block.
bool Answers(uint32_t port)
{
    SimTestPort sim(port);
    uint8_t block[CL_INFO_BLOCK_SIZE];
    return sim.port.ReadInfoBlock(sim.ref, block) == 0;
}

// Writes register 40 as a setting of the last open would.
void SetRegister40(uint32_t port, uint8_t value)
{
    SimTestPort sim(port);
    ASSERT_EQ(0, sim.port.WriteRegister(sim.ref, 40, value));
}

uint8_t Register40(uint32_t port)
{
    uint8_t value = 0xEE;
    EXPECT_EQ(SIM_OK, SimReadRegister(port, 40, &value));
    return value;
}

TEST(SimLoss, SilentWhileLostAndBackWithOrWithoutItsState)
{
    struct Case {
        const char* name;
        uint32_t link;
        uint8_t register40After; // 0: the power-up state, 9: the state kept
    } cases[] = {
        {"power cycle", SIM_LINK_POWER_OFF, 0},
        {"cable pull", SIM_LINK_UNPLUGGED, 9},
    };
    for (const Case& c : cases) {
        UseGrabber(kThreePorts);
        SetRegister40(0, 9);
        ASSERT_EQ(SIM_OK, SimSetLink(0, c.link)) << c.name;
        uint32_t link = 99;
        ASSERT_EQ(SIM_OK, SimGetLink(0, &link));
        EXPECT_EQ(c.link, link) << c.name;
        EXPECT_FALSE(Answers(0)) << c.name;
        {
            // Writes while lost reach nothing.
            SimTestPort sim(0);
            sim.port.WriteRegister(sim.ref, 40, 77);
        }
        EXPECT_TRUE(Answers(1)) << c.name << ": the other port is not touched";
        ASSERT_EQ(SIM_OK, SimSetLink(0, SIM_LINK_CONNECTED));
        EXPECT_TRUE(Answers(0)) << c.name;
        EXPECT_EQ(c.register40After, Register40(0)) << c.name;
    }
}

TEST(SimLoss, MoveCarriesTheCameraWithItsState)
{
    UseGrabber(kThreePorts);
    SetRegister40(0, 9);
    EXPECT_EQ(SIM_ERROR_ARGUMENT, SimMoveCamera(0, 1)) << "port 1 holds a camera";
    EXPECT_EQ(SIM_ERROR_ARGUMENT, SimMoveCamera(0, 0));
    EXPECT_EQ(SIM_ERROR_PORT, SimMoveCamera(0, 3));
    EXPECT_EQ(SIM_ERROR_NO_CAMERA, SimMoveCamera(2, 0));
    ASSERT_EQ(SIM_OK, SimMoveCamera(0, 2));
    uint8_t value;
    EXPECT_EQ(SIM_ERROR_NO_CAMERA, SimReadRegister(0, 40, &value));
    EXPECT_FALSE(Answers(0));
    ASSERT_TRUE(Answers(2));
    EXPECT_EQ(9, Register40(2));
    uint8_t eeprom[512];
    ASSERT_EQ(SIM_OK, SimGetEeprom(2, eeprom));
    EXPECT_EQ(4711u, ClGetLe32(eeprom + CL_INFO_CAMERA_NUMBER_OFFSET)) << "the camera of port 0 moved";
    // A camera sitting on the port a configured loss ends on keeps it; the lost one comes back home.
    {
        SimTestClock clock;
        UseGrabber("[port0]\ncamera = class2\nloss = cable_pull\nloss_at_ms = 0\nloss_for_ms = 10\n"
                   "loss_back_on_port = 1\n[port1]\ncamera = class1\n",
                   clock);
        EXPECT_FALSE(Answers(0));
        clock.now += 10000;
        EXPECT_TRUE(Answers(0));
        EXPECT_TRUE(Answers(1));
    }
    UseGrabber(kThreePorts);
    SetRegister40(0, 9);
    ASSERT_EQ(SIM_OK, SimMoveCamera(0, 2));
    // A camera powered off and moved is powered up by the move.
    ASSERT_EQ(SIM_OK, SimSetLink(2, SIM_LINK_POWER_OFF));
    ASSERT_EQ(SIM_OK, SimMoveCamera(2, 0));
    EXPECT_TRUE(Answers(0));
    EXPECT_EQ(0, Register40(0));
}

TEST(SimLoss, ConfiguredLossFollowsFramesAndTime)
{
    struct Case {
        const char* keys;
        uint32_t framesBeforeLoss; // frames answered before the loss (0: by time)
        uint64_t startsAfterMs;    // by time: when it starts after the load
        uint32_t backOn;
        uint8_t register40After;
    } cases[] = {
        {"loss = power_cycle\nloss_after_frames = 3\nloss_for_ms = 50\n", 3, 0, 0, 0},
        {"loss = cable_pull\nloss_after_frames = 3\nloss_for_ms = 50\n", 3, 0, 0, 9},
        {"loss = cable_pull\nloss_at_ms = 200\nloss_for_ms = 50\n", 0, 200, 0, 9},
        {"loss = cable_pull\nloss_after_frames = 3\nloss_for_ms = 50\nloss_back_on_port = 2\n", 3, 0, 2, 9},
    };
    for (const Case& c : cases) {
        SimTestClock clock;
        const std::string text = std::string("[port0]\ncamera = class2\n") + c.keys +
                                 "[port1]\ncamera = class1\n[port2]\ncamera = none\n";
        SimGrabber& grabber = UseGrabber(text, clock);
        ASSERT_EQ("", grabber.ConfigMessage()) << c.keys;
        SimTestPort sim(0);
        uint8_t value = 0;
        EXPECT_EQ(0, sim.port.WriteRegister(sim.ref, 40, 9)) << c.keys; // frame 1
        for (uint32_t frame = 2; frame <= c.framesBeforeLoss; ++frame)
            EXPECT_EQ(0, sim.port.ReadRegister(sim.ref, 40, &value)) << c.keys << " frame " << frame;
        if (c.startsAfterMs > 0) {
            clock.now += (c.startsAfterMs - 1) * 1000;
            EXPECT_EQ(0, sim.port.ReadRegister(sim.ref, 40, &value)) << c.keys << ": not yet";
            clock.now += 1000;
        }
        EXPECT_NE(0, sim.port.ReadRegister(sim.ref, 40, &value)) << c.keys << ": lost";
        clock.now += 49000;
        EXPECT_NE(0, sim.port.ReadRegister(sim.ref, 40, &value)) << c.keys << ": still lost";
        clock.now += 1000;
        sim.port.ReadRegister(sim.ref, 40, &value); // the line's next call ends the loss
        ASSERT_TRUE(Answers(c.backOn)) << c.keys;
        EXPECT_EQ(c.register40After, Register40(c.backOn)) << c.keys;
        // Once per load: it stays.
        clock.now += 10000000;
        EXPECT_TRUE(Answers(c.backOn)) << c.keys;
    }
}

TEST(SimLoss, LossWithoutAnEndLastsUntilTheInspectionSaysSo)
{
    SimTestClock clock;
    UseGrabber("[port0]\ncamera = class2\nloss = power_cycle\nloss_at_ms = 0\n", clock);
    EXPECT_FALSE(Answers(0));
    clock.now += 86400000000ull;
    EXPECT_FALSE(Answers(0));
    ASSERT_EQ(SIM_OK, SimSetLink(0, SIM_LINK_CONNECTED));
    EXPECT_TRUE(Answers(0));
}

TEST(SimLoss, ConfigurationMistakesAreNamed)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[port0]\nloss = unplug\n", "loss must be none, power_cycle or cable_pull"},
        {"[port0]\nloss_for_ms = 86400001\n", "loss_for_ms must be a number from 0 to 86400000"},
        {"[port0]\nloss_back_on_port = 16\n", "loss_back_on_port must be a port number from 0 to 15"},
        {"[port0]\nloss = cable_pull\nloss_back_on_port = 0\n",
         "[port0] loss_back_on_port must name another port of the grabber"},
        {"[port0]\nloss = cable_pull\nloss_back_on_port = 3\n[port1]\ncamera = none\n",
         "[port0] loss_back_on_port must name another port of the grabber"},
        {"[device]\nkeep_loaded = yes\n", "keep_loaded must be on or off"},
    };
    for (const Case& c : cases) {
        SimGrabber& grabber = UseGrabber(c.text);
        EXPECT_NE(std::string::npos, grabber.ConfigMessage().find(c.message))
            << c.text << "\n" << grabber.ConfigMessage();
    }
}

} // namespace
