// doctor's port probe against serial libraries of more ports than discovery takes: discovery
// gives each camera the key base plus the port index in 8 bits, so it probes ports 0 to 255.
#include "KvToolDoctorPorts.h"

#include <gtest/gtest.h>

namespace {

uint32_t g_initCalls = 0;
uint32_t g_lastInitIndex = 0;

// Every port is busy: a refusal costs no settling pause, so hundreds of ports probe quickly.
CLINT32 CLSERIALCC BusyPortInit(CLUINT32 serialIndex, hSerRef* serialRef)
{
    ++g_initCalls;
    g_lastInitIndex = serialIndex;
    *serialRef = nullptr;
    return CL_ERR_PORT_IN_USE;
}

struct PortCountCase {
    uint32_t portCount;
    uint32_t probed; // ports 0..probed-1 reach clSerialInit, the rest are "notProbed"
};

class DoctorPortCount : public testing::TestWithParam<PortCountCase> {};

TEST_P(DoctorPortCount, ProbesThePortsDiscoveryProbesAndNamesTheRest)
{
    const PortCountCase c = GetParam();
    int library = 0; // stands for a loaded library: never freed, the port does not own it
    CCLPort dll;
    dll.library = &library;
    dll.clSerialInit = BusyPortInit;
    g_initCalls = 0;

    std::vector<DoctorPortReport> ports = KvToolProbePorts(dll, "clserbig", c.portCount, 0);

    ASSERT_EQ(ports.size(), c.portCount);
    EXPECT_EQ(g_initCalls, c.probed);
    for (uint32_t index = 0; index < c.portCount; ++index) {
        EXPECT_EQ(ports[index].index, index);
        EXPECT_EQ(ports[index].result, index < c.probed ? "initFailed" : "notProbed") << "port " << index;
    }
    if (c.probed > 0)
        EXPECT_EQ(g_lastInitIndex, c.probed - 1);
    if (c.portCount > 256)
        EXPECT_NE(KvToolDescribePort(ports[256]).find("port 256: not probed"), std::string::npos);
    dll.library = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Counts, DoctorPortCount,
                         testing::Values(PortCountCase{1, 1}, PortCountCase{256, 256}, PortCountCase{257, 256},
                                         PortCountCase{300, 256}));

} // namespace
