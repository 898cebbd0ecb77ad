// The library keeps the camera in a state it can be in, and says what happened: a write that
// would leave the region, the period or the exposure outside what the driver accepts is refused
// with nothing sent; a failed line is reported as one; a probe takes only a reply of exactly the
// size asked for, and a reply cut short does not spoil the probes after it.
#include "ClProtocol.h"
#include "ClSerialApi.h"
#include "GcFeatureMap.h"
#include "GcTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class GcConsistencyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Ready()); }
    GcLibrary& Lib() { return rig.Library(); }

    // A feature's value (offset 0) or its minimum or maximum register; -1 when the read fails.
    int64_t Read(GcSerialLine& line, uint32_t cookie, const char* feature, uint32_t offset = 0)
    {
        const GcFeature* f = GcFindFeature(feature);
        uint8_t bytes[4] = {};
        if (f == nullptr ||
            Lib().ReadRegister(&line, cookie, f->address + offset, reinterpret_cast<CLINT8*>(bytes), 4, 1000) != 0)
            return -1;
        return ClGetLe32(bytes);
    }

    GcRig rig;
};

TEST_F(GcConsistencyTest, RegionPeriodAndExposureStayWhatTheDriverAccepts)
{
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    const CLUINT32 cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    // In order, from the camera as it opens: rows 0 to 1727, Period 10000, Exposure 5000.
    const struct {
        const char* feature;
        uint32_t value;
        CLINT32 status;
    } kSteps[] = {
        {"OffsetY", 1, CLP_ERR_VALUE_REFUSED}, // the whole sensor: no room to move
        {"Height", 1729, CLP_ERR_VALUE_REFUSED},
        {"Height", 1728, CL_ERR_NO_ERR},
        {"Height", 100, CL_ERR_NO_ERR},
        {"OffsetY", 1700, CLP_ERR_VALUE_REFUSED}, // would end past the sensor's last row
        {"OffsetY", 1629, CLP_ERR_VALUE_REFUSED},
        {"OffsetY", 1628, CL_ERR_NO_ERR}, // rows 1628 to 1727
        {"Height", 101, CLP_ERR_VALUE_REFUSED},
        {"Height", 100, CL_ERR_NO_ERR},
        {"Height", 1, CL_ERR_NO_ERR},
        {"Height", 0, CLP_ERR_VALUE_REFUSED},
        {"OffsetY", 1719, CL_ERR_NO_ERR}, // ROI-Y0's own maximum: SensorHeight - 9
        {"OffsetY", 1720, CLP_ERR_VALUE_REFUSED},
        {"OffsetY", 6, CLP_ERR_VALUE_REFUSED}, // one row: it ends at row 7 or below no more
        {"OffsetY", 7, CL_ERR_NO_ERR},
        {"Height", 1721, CL_ERR_NO_ERR},
        {"Height", 1722, CLP_ERR_VALUE_REFUSED},
        {"OffsetY", 0, CL_ERR_NO_ERR},
        {"ExposureTimeUs", 9999, CL_ERR_NO_ERR},
        {"ExposureTimeUs", 10000, CLP_ERR_VALUE_REFUSED},
        {"AcquisitionFramePeriod", 9999, CLP_ERR_VALUE_REFUSED}, // at the exposure: above it only
        {"AcquisitionFramePeriod", 10000, CL_ERR_NO_ERR},
        {"AcquisitionFramePeriod", 50000, CL_ERR_NO_ERR},
        {"AcquisitionFramePeriod", 50001, CLP_ERR_VALUE_REFUSED},
        {"ExposureTimeUs", 49999, CL_ERR_NO_ERR},
        {"ExposureTimeUs", 0, CLP_ERR_VALUE_REFUSED},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(std::string(step.feature) + " = " + std::to_string(step.value));
        const int64_t offsetMax = Read(line, cookie, "OffsetY", GC_MAX_OFFSET);
        const int64_t heightMax = Read(line, cookie, "Height", GC_MAX_OFFSET);
        const uint32_t writes = line.writes;
        EXPECT_EQ(step.status, GcWriteFeature(Lib(), line, cookie, step.feature, step.value));
        if (step.status != CL_ERR_NO_ERR)
            EXPECT_EQ(writes, line.writes) << "a refused write sends nothing";
        else
            EXPECT_EQ(step.value, Read(line, cookie, step.feature));

        const int64_t offset = Read(line, cookie, "OffsetY");
        const int64_t height = Read(line, cookie, "Height");
        EXPECT_GE(height, 1);
        EXPECT_LE(offset + height, 1728);
        EXPECT_EQ(std::min<int64_t>(1719, 1728 - height), Read(line, cookie, "OffsetY", GC_MAX_OFFSET));
        EXPECT_EQ(height < 8 ? 8 - height : 0, Read(line, cookie, "OffsetY", GC_MIN_OFFSET));
        EXPECT_EQ(1728 - offset, Read(line, cookie, "Height", GC_MAX_OFFSET));
        EXPECT_EQ(offset < 8 ? 8 - offset : 1, Read(line, cookie, "Height", GC_MIN_OFFSET));
        if (std::strcmp(step.feature, "OffsetY") != 0 && std::strcmp(step.feature, "Height") != 0) {
            EXPECT_EQ(offsetMax, Read(line, cookie, "OffsetY", GC_MAX_OFFSET));
            EXPECT_EQ(heightMax, Read(line, cookie, "Height", GC_MAX_OFFSET));
        }
        const int64_t exposure = Read(line, cookie, "ExposureTimeUs");
        const int64_t period = Read(line, cookie, "AcquisitionFramePeriod");
        const int64_t periodMin = Read(line, cookie, "AcquisitionFramePeriod", GC_MIN_OFFSET);
        EXPECT_LT(exposure, period);
        EXPECT_GT(periodMin, exposure);
        EXPECT_LE(periodMin, period);
        EXPECT_LE(Read(line, cookie, "AcquisitionFramePeriod", GC_MAX_OFFSET), 50000);
        EXPECT_EQ(period - 1, Read(line, cookie, "ExposureTime", GC_MAX_OFFSET));
    }
    // The period's own minimum reached by the exposure: the period may not sink to it.
    ASSERT_EQ(CL_ERR_NO_ERR, GcWriteFeature(Lib(), line, cookie, "ExposureTimeUs", 1000));
    ASSERT_EQ(CL_ERR_NO_ERR, GcWriteFeature(Lib(), line, cookie, "AcquisitionFramePeriod", 20000));
    const int64_t driverMinimum = Read(line, cookie, "AcquisitionFramePeriod", GC_MIN_OFFSET);
    ASSERT_GT(driverMinimum, 1000);
    ASSERT_EQ(CL_ERR_NO_ERR,
              GcWriteFeature(Lib(), line, cookie, "ExposureTimeUs", static_cast<uint32_t>(driverMinimum)));
    EXPECT_EQ(driverMinimum + 1, Read(line, cookie, "AcquisitionFramePeriod", GC_MIN_OFFSET));
    EXPECT_EQ(CLP_ERR_VALUE_REFUSED,
              GcWriteFeature(Lib(), line, cookie, "AcquisitionFramePeriod", static_cast<uint32_t>(driverMinimum)));
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
}

TEST_F(GcConsistencyTest, AFailedLineIsReportedAsOneAndNotAsARefusal)
{
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    const CLUINT32 cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    const struct {
        const char* what;
        uint32_t simFaults;
        CLINT32 lineFailure; // every write of the runtime's port fails with it
        const char* feature;
        bool write;
        CLINT32 status;
    } kCases[] = {
        {"reads time out", SIM_FAULT_READ_TIMEOUT, 0, "CameraStatus", false, CL_ERR_TIMEOUT},
        {"no answer", SIM_FAULT_NO_ANSWER, 0, "CameraStatus", false, CL_ERR_TIMEOUT},
        {"writes time out", SIM_FAULT_WRITE_TIMEOUT, 0, "GainStep", true, CL_ERR_TIMEOUT},
        {"writes time out", SIM_FAULT_WRITE_TIMEOUT, 0, "CameraStatus", false, CL_ERR_TIMEOUT},
        {"the port broke", 0, CL_ERR_INVALID_REFERENCE, "GainStep", true, CLP_ERR_SERIAL_FAILED},
        {"the port broke", 0, CL_ERR_INVALID_REFERENCE, "AcquisitionStart", true, CLP_ERR_SERIAL_FAILED},
        {"the port broke", 0, CL_ERR_INVALID_REFERENCE, "CameraStatus", false, CLP_ERR_SERIAL_FAILED},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.feature);
        ASSERT_EQ(SIM_OK, rig.Sim().SetFaults(GC_PORT_CLASS2, c.simFaults));
        line.failWrites = c.lineFailure;
        uint8_t bytes[4] = {1, 0, 0, 0};
        const GcFeature* f = GcFindFeature(c.feature);
        ASSERT_NE(nullptr, f);
        std::memset(bytes + 1, 0, 3);
        const CLINT32 status =
            c.write ? Lib().WriteRegister(&line, cookie, f->address, reinterpret_cast<const CLINT8*>(bytes), 4, 1000)
                    : Lib().ReadRegister(&line, cookie, f->address, reinterpret_cast<CLINT8*>(bytes), 4, 1000);
        EXPECT_EQ(c.status, status);
        CLINT8 text[256];
        CLUINT32 size = sizeof text;
        EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetErrorText(status, text, &size, cookie));
        // The line mended, the next access succeeds: a failure is the access's, not the connection's.
        ASSERT_EQ(SIM_OK, rig.Sim().SetFaults(GC_PORT_CLASS2, 0));
        line.failWrites = 0;
        EXPECT_EQ(0, Read(line, cookie, "CameraStatus"));
        EXPECT_EQ(CL_ERR_NO_ERR, GcWriteFeature(Lib(), line, cookie, "GainStep", 1));
    }
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
}

TEST_F(GcConsistencyTest, AProbeTakesAReplyOfExactlyTheSizeAskedFor)
{
    // A reply longer than asked for is no camera of ours (its tail would be read as the firmware
    // version); after a reply cut short the port's next probes find the camera once it answers.
    const struct {
        uint32_t port;
        uint32_t faultsAfter; // the port's faults for the probes that follow
        CLINT32 first;
    } kCases[] = {
        {GC_PORT_LONG_REPLY, SIM_FAULT_LONG_ANSWER, CLP_ERR_LONG_REPLY},
        {GC_PORT_SHORT_REPLY, 0, CLP_ERR_SHORT_REPLY},
        {GC_PORT_LONG_REPLY, 0, CLP_ERR_LONG_REPLY},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("port " + std::to_string(c.port));
        GcSerialLine line(rig.SimModule(), c.port);
        ASSERT_TRUE(line.Open());
        CLINT8 id[128] = {};
        CLUINT32 size = sizeof id;
        CLUINT32 cookie = 0;
        EXPECT_EQ(c.first, Lib().ProbeDevice(&line, "Torvik#KV", id, &size, &cookie, 1000));
        ASSERT_EQ(SIM_OK, rig.Sim().SetFaults(c.port, c.faultsAfter));
        for (int again = 0; again < 3; ++again) {
            size = sizeof id;
            const CLINT32 status = Lib().ProbeDevice(&line, "Torvik#KV", id, &size, &cookie, 1000);
            if (c.faultsAfter != 0) {
                EXPECT_EQ(c.first, status);
                continue;
            }
            ASSERT_EQ(CL_ERR_NO_ERR, status) << "probe " << again;
            EXPECT_STREQ("Torvik#KV#class2-model2#20#200001", id);
            EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
        }
        ASSERT_EQ(SIM_OK, rig.Sim().Reset(c.port));
    }
}

TEST_F(GcConsistencyTest, BytesAnEarlierExchangeLeftOnTheLineDoNotSpoilAProbe)
{
    // A reply with a tail leaves the tail on the line after its read; the runtime then closes and
    // probes the port again (the caller's port has no flush).
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    const CLUINT32 cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    ASSERT_EQ(SIM_OK, rig.Sim().SetFaults(GC_PORT_CLASS2, SIM_FAULT_LONG_ANSWER));
    EXPECT_EQ(0, Read(line, cookie, "CameraStatus"));
    ASSERT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
    ASSERT_EQ(SIM_OK, rig.Sim().SetFaults(GC_PORT_CLASS2, 0));
    CLINT8 id[128] = {};
    CLUINT32 size = sizeof id;
    CLUINT32 again = 0;
    ASSERT_EQ(CL_ERR_NO_ERR, Lib().ProbeDevice(&line, "Torvik#KV", id, &size, &again, 1000));
    EXPECT_STREQ("Torvik#KV#class2-model2#20#920001", id);
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(again));
}

TEST(GcTimedLine, TheLateRestOfAReplyCutShortDoesNotMeetTheNextProbe)
{
    // A line that takes its real time and hands the reply on in two pieces with 1.5 s between
    // them: the information block's read gives up after the first. Its rest, arriving later, must
    // not be read as the start of the next probe's reply (a wrong signature): every probe sees
    // the same cut reply.
    GcRig rig("[device]\n"
              "ports = 1\n"
              "wire_timing = on\n"
              "reply_chunk_bytes = 256\n"
              "reply_chunk_gap_ms = 1500\n"
              "[port0]\n"
              "camera = class2\n");
    ASSERT_TRUE(rig.Ready());
    GcSerialLine line(rig.SimModule(), 0);
    ASSERT_TRUE(line.Open());
    for (int probe = 0; probe < 2; ++probe) {
        CLINT8 id[128] = {};
        CLUINT32 size = sizeof id;
        CLUINT32 cookie = 0;
        EXPECT_EQ(CLP_ERR_SHORT_REPLY, rig.Library().ProbeDevice(&line, "Torvik#KV", id, &size, &cookie, 1000))
            << "probe " << probe;
    }
}

TEST_F(GcConsistencyTest, TheDeviceIdFitsABufferOfExactlyItsSize)
{
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    const std::string expected = "Torvik#KV#class2-model2#20#920001";
    const struct {
        CLUINT32 size;
        CLINT32 status;
    } kCases[] = {
        {static_cast<CLUINT32>(expected.size()), CL_ERR_BUFFER_TOO_SMALL}, // no room for the NUL
        {static_cast<CLUINT32>(expected.size() + 1), CL_ERR_NO_ERR},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        std::string buffer(c.size + 8, '#');
        CLUINT32 size = c.size;
        CLUINT32 cookie = 0;
        ASSERT_EQ(c.status, Lib().ProbeDevice(&line, "Torvik#KV", &buffer[0], &size, &cookie, 1000));
        EXPECT_EQ(expected.size() + 1, size);
        EXPECT_EQ(std::string(8, '#'), buffer.substr(c.size)) << "nothing written past the buffer";
        if (c.status == CL_ERR_NO_ERR) {
            EXPECT_EQ(expected, buffer.c_str());
            EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
        } else {
            EXPECT_EQ(std::string(c.size, '#'), buffer.substr(0, c.size)) << "nothing written";
        }
    }
}

} // namespace
