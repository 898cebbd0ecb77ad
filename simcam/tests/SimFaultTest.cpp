// Faults injected at the line and the device, as the driver's port operations see them.
#include "CameraRegisters.h"
#include "ClProtocol.h"
#include "SimSerialApi.h"
#include "SimTestSupport.h"
#include "clsersim.h"

#include <gtest/gtest.h>

namespace {

// The pump callback takes no argument, so its count lives here; a test that uses it sets it to 0
// first.
int gPumpCalls;
// Answers Continue 999 times and Quit from the 1000th call on, which bounds a wait that would
// otherwise have no end.
OsPumpResult QuitAfterManyPolls()
{
    return ++gPumpCalls >= 1000 ? OsPumpResult::Quit : OsPumpResult::Continue;
}

TEST(SimFaults, EachLineFaultAsThePortOperationsSeeIt)
{
    // Expected status of each operation. A fault in the answer leaves the register write at 0,
    // since that write waits for no answer. A wrong one-byte register answer also passes, because
    // nothing in it can be checked, while the information block is refused with -1.
    struct Case {
        uint32_t fault;
        int32_t readRegister, writeRegister, readInfo;
    } cases[] = {
        {0, 0, 0, 0},
        {SIM_FAULT_NO_ANSWER, CL_ERR_TIMEOUT, 0, CL_ERR_TIMEOUT},
        {SIM_FAULT_WRITE_TIMEOUT, -1, CL_ERR_TIMEOUT, -1},
        {SIM_FAULT_READ_TIMEOUT, CL_ERR_TIMEOUT, 0, CL_ERR_TIMEOUT},
        {SIM_FAULT_WRONG_SIGNATURE, 0, 0, -1},
        {SIM_FAULT_GARBAGE_ANSWER, 0, 0, -1},
        {SIM_FAULT_SHORT_ANSWER, CL_ERR_TIMEOUT, 0, CL_ERR_TIMEOUT},
        {SIM_FAULT_LONG_ANSWER, 0, 0, 0},
    };
    for (const Case& c : cases) {
        UseGrabber();
        // Opened after the new grabber is in place and closed at the end of the pass, before the
        // next pass replaces that grabber.
        SimTestPort sim(0);
        ASSERT_EQ(SIM_OK, SimSetFaults(0, c.fault));
        uint8_t value = 0;
        uint8_t block[CL_INFO_BLOCK_SIZE];
        EXPECT_EQ(c.readRegister, sim.port.ReadRegister(sim.ref, REG_VERSION, &value)) << "fault " << c.fault;
        EXPECT_EQ(c.writeRegister, sim.port.WriteRegister(sim.ref, 40, 1)) << "fault " << c.fault;
        EXPECT_EQ(c.readInfo, sim.port.ReadInfoBlock(sim.ref, block)) << "fault " << c.fault;
        if (c.fault == SIM_FAULT_LONG_ANSWER) {
            // The surplus of the last answer is still waiting; the flush before a read drops it.
            EXPECT_EQ(0, sim.port.ReadRegister(sim.ref, REG_VERSION, &value));
            EXPECT_EQ(20, value);
        }
    }
}

TEST(SimFaults, BusyForeverKeepsTheWaitGoingUntilTheHostGivesUp)
{
    UseGrabber("[port0]\ncamera = class2\nfaults = busy_forever\n");
    SimTestPort sim(0);
    const uint8_t data[4] = {1, 2, 3, 4};
    gPumpCalls = 0;
    EXPECT_EQ(CL_PORT_FAILED, sim.port.WriteBlockAndWait(sim.ref, data, 4, QuitAfterManyPolls));
    // The wait ends at the first Quit; one more poll would make 1001.
    EXPECT_EQ(1000, gPumpCalls);
}

TEST(SimFaults, InitFailureAndNullReference)
{
    UseGrabber("[port0]\ncamera = class2\nfaults = init_fails\n[port1]\ncamera = class1\nfaults = null_reference\n");
    // A non-null start value, so the null found after the second call must have been written by
    // clSerialInit.
    hSerRef ref = reinterpret_cast<hSerRef>(1);
    EXPECT_EQ(CL_ERR_PORT_IN_USE, clSerialInit(0, &ref));
    ref = reinterpret_cast<hSerRef>(1);
    // Success is reported although the reference is null, so a caller has to check both.
    EXPECT_EQ(CL_ERR_NO_ERR, clSerialInit(1, &ref));
    EXPECT_EQ(nullptr, ref);
    EXPECT_EQ(CL_ERR_INVALID_INDEX, clSerialInit(2, &ref));
}

TEST(SimSerialApi, ReferencesSizesAndTexts)
{
    UseGrabber();
    hSerRef ref = nullptr;
    ASSERT_EQ(0, clSerialInit(0, &ref));
    CLUINT32 size = 1;
    CLINT8 byte;
    int bogus;
    // A valid address, but not one that clSerialInit returned.
    EXPECT_EQ(CL_ERR_INVALID_REFERENCE, clSerialRead(&bogus, &byte, &size, 100));
    EXPECT_EQ(CL_ERR_INVALID_REFERENCE, clSerialWrite(nullptr, &byte, &size, 100));
    EXPECT_EQ(CL_ERR_INVALID_REFERENCE, clSerialRead(ref, nullptr, &size, 100));
    EXPECT_EQ(CL_ERR_INVALID_REFERENCE, clSerialInit(0, nullptr));

    CLUINT32 rates = 0;
    EXPECT_EQ(0, clGetSupportedBaudRates(ref, &rates));
    // Bits 0 to 4: the codes 1, 2, 4, 8 and 16 for 9600 to 115200 baud.
    EXPECT_EQ(0x1Fu, rates);
    uint32_t code = 0;
    EXPECT_EQ(SIM_OK, SimGetBaudRate(0, &code));
    EXPECT_EQ(CL_BAUDRATE_9600, code);
    EXPECT_EQ(0, clSetBaudRate(ref, CL_BAUDRATE_57600));
    EXPECT_EQ(CL_ERR_BAUD_RATE_NOT_SUPPORTED, clSetBaudRate(ref, CL_BAUDRATE_230400));
    // Codes 1 and 2 are both supported, but 3 combines them and a rate is a single bit.
    EXPECT_EQ(CL_ERR_BAUD_RATE_NOT_SUPPORTED, clSetBaudRate(ref, 3));
    EXPECT_EQ(SIM_OK, SimGetBaudRate(0, &code));
    EXPECT_EQ(CL_BAUDRATE_57600, code);
    EXPECT_EQ(SIM_OK, SimSetBaudRates(0, 0x07));
    EXPECT_EQ(0, clGetSupportedBaudRates(ref, &rates));
    EXPECT_EQ(0x07u, rates);
    // The mask 0x07 leaves codes 1, 2 and 4, so code 8 is refused although the port is already set
    // to it.
    EXPECT_EQ(CL_ERR_BAUD_RATE_NOT_SUPPORTED, clSetBaudRate(ref, CL_BAUDRATE_57600));
    uint32_t opened = 0;
    EXPECT_EQ(SIM_OK, SimGetOpenCount(0, &opened));
    EXPECT_EQ(1u, opened);

    char text[64];
    CLUINT32 textSize = 5;
    CLUINT32 version = 0;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, clGetManufacturerInfo(text, &textSize, &version));
    // The failed call turns the size into the 25 bytes needed: 24 characters and the terminator.
    EXPECT_EQ(sizeof "Torvik Simulated Grabber", textSize);
    textSize = sizeof text;
    EXPECT_EQ(0, clGetManufacturerInfo(text, &textSize, &version));
    EXPECT_STREQ("Torvik Simulated Grabber", text);
    EXPECT_EQ(3u, version);

    textSize = sizeof text;
    EXPECT_EQ(0, clGetSerialPortIdentifier(1, text, &textSize));
    EXPECT_STREQ("Simulated port 1", text);
    EXPECT_EQ(CL_ERR_INVALID_INDEX, clGetSerialPortIdentifier(2, text, &textSize));

    CLUINT32 ports = 0, older = 0;
    EXPECT_EQ(0, clGetNumSerialPorts(&ports));
    EXPECT_EQ(0, clGetNumPorts(&older));
    EXPECT_EQ(2u, ports);
    EXPECT_EQ(2u, older);

    textSize = sizeof text;
    EXPECT_EQ(0, clGetErrorText(CL_ERR_TIMEOUT, text, &textSize));
    EXPECT_STREQ("The operation timed out", text);
    EXPECT_EQ(CL_ERR_ERROR_NOT_FOUND, clGetErrorText(12345, text, &textSize));

    clSerialClose(ref);
    EXPECT_EQ(CL_ERR_INVALID_REFERENCE, clFlushPort(ref)) << "a closed reference is refused";
    EXPECT_EQ(SIM_OK, SimGetOpenCount(0, &opened));
    EXPECT_EQ(0u, opened);
}

} // namespace
