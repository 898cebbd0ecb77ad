// The CLProtocol library's entry points through the library file, as a GenICam runtime calls
// them: the probe of ports with and without a camera, the register map's edges, the baud rate,
// the texts, and connections that end.
#include "GcFeatureMap.h"
#include "GcTestRig.h"
#include "Kvcore.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class GcLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.Ready()); }
    GcLibrary& Lib() { return rig.Library(); }

    CLINT32 Probe(GcSerialLine& line, const char* idTemplate, std::string* id, CLUINT32* cookie)
    {
        CLINT8 text[128];
        std::memset(text, 0x55, sizeof text);
        CLUINT32 size = sizeof text;
        const CLINT32 status = Lib().ProbeDevice(&line, idTemplate, text, &size, cookie, 1000);
        if (status == CL_ERR_NO_ERR) {
            EXPECT_EQ(std::strlen(text) + 1, size);
            *id = text;
        }
        return status;
    }

    GcRig rig;
};

TEST_F(GcLibraryTest, ProbeTellsACameraFromNoneAWrongSignatureAndACutReply)
{
    const struct {
        uint32_t port;
        const char* idTemplate;
        CLINT32 status;
        const char* id;
    } kCases[] = {
        {GC_PORT_CLASS2, "Torvik#KV", CL_ERR_NO_ERR, "Torvik#KV#class2-model2#20#920001"},
        {GC_PORT_CLASS1, "", CL_ERR_NO_ERR, "Torvik#KV#class1-model1#8#920003"},
        {GC_PORT_CLASS1, "Torvik#KV##8#920003", CL_ERR_NO_ERR, "Torvik#KV#class1-model1#8#920003"},
        {GC_PORT_CLASS1, "Torvik#KV##9", CL_ERR_INVALID_DEVICEID, nullptr},
        {GC_PORT_EMPTY, "Torvik#KV", CLP_ERR_NO_CAMERA, nullptr},
        {GC_PORT_WRONG_SIGNATURE, "Torvik#KV", CLP_ERR_WRONG_SIGNATURE, nullptr},
        {GC_PORT_SHORT_REPLY, "Torvik#KV", CLP_ERR_SHORT_REPLY, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE("port " + std::to_string(c.port) + " template " + c.idTemplate);
        GcSerialLine line(rig.SimModule(), c.port);
        ASSERT_TRUE(line.Open());
        std::string id;
        CLUINT32 cookie = 0;
        ASSERT_EQ(c.status, Probe(line, c.idTemplate, &id, &cookie));
        if (c.id != nullptr) {
            EXPECT_EQ(c.id, id);
            EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
        }
    }
}

TEST_F(GcLibraryTest, AnotherMakersTemplateLeavesThePortUntouched)
{
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    std::string id;
    CLUINT32 cookie = 0;
    EXPECT_EQ(CL_ERR_INVALID_DEVICEID, Probe(line, "OtherMaker#CamFamily", &id, &cookie));
    EXPECT_EQ(0u, line.writes);
    CLINT8 text[8];
    CLUINT32 size = sizeof text;
    EXPECT_EQ(CL_ERR_INVALID_PTR, Lib().ProbeDevice(nullptr, "", text, &size, &cookie, 1000));
    EXPECT_EQ(CL_ERR_INVALID_PTR, Lib().ProbeDevice(&line, "", text, &size, nullptr, 1000));
    // Too small for the ID: the size it needs, and no connection made.
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, Lib().ProbeDevice(&line, "", text, &size, &cookie, 1000));
    EXPECT_EQ(sizeof "Torvik#KV#class2-model2#20#920001", size);
}

TEST_F(GcLibraryTest, RegistersOutsideTheMapAndReadOnlyOnesAreRefusedWithNothingSent)
{
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    const CLUINT32 cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    const GcFeature* exposure = GcFindFeature("ExposureTime");
    const GcFeature* width = GcFindFeature("Width");
    ASSERT_NE(nullptr, exposure);
    ASSERT_NE(nullptr, width);
    CLINT8 bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        CLINT64 address;
        CLINT64 size;
        CLINT32 status;
    } kWrites[] = {
        {0x0004, 4, CLP_ERR_INVALID_ADDRESS},                // DeviceReset has no limit registers
        {exposure->address + 1, 4, CLP_ERR_INVALID_ADDRESS}, // inside a register
        {exposure->address, 2, CLP_ERR_INVALID_ADDRESS},     // part of it
        {exposure->address, 8, CLP_ERR_INVALID_ADDRESS},     // past it
        {0x7FFFFFFF0, 4, CLP_ERR_INVALID_ADDRESS},           // far outside
        {-4, 4, CLP_ERR_INVALID_ADDRESS},
        {exposure->address + GC_MAX_OFFSET, 4, CLP_ERR_READ_ONLY}, // its maximum
        {width->address, 4, CLP_ERR_READ_ONLY},
        {GcFindFeature("AcquisitionStart")->address, 4, CLP_ERR_VALUE_REFUSED}, // a command takes 1 only
    };
    bytes[0] = 2;
    const uint32_t before = line.writes;
    for (const auto& w : kWrites) {
        SCOPED_TRACE("address " + std::to_string(w.address) + " size " + std::to_string(w.size));
        EXPECT_EQ(w.status, Lib().WriteRegister(&line, cookie, w.address, bytes, w.size, 1000));
        CLINT8 out[8] = {};
        if (w.status == CLP_ERR_INVALID_ADDRESS) {
            EXPECT_EQ(CLP_ERR_INVALID_ADDRESS, Lib().ReadRegister(&line, cookie, w.address, out, w.size, 1000));
        }
    }
    EXPECT_EQ(before, line.writes);
    EXPECT_EQ(CL_ERR_INVALID_PTR, Lib().ReadRegister(&line, cookie, exposure->address, nullptr, 4, 1000));
    EXPECT_EQ(CL_ERR_INVALID_COOKIE, Lib().ReadRegister(&line, cookie + 1, exposure->address, bytes, 4, 1000));
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().ContinueWriteRegister(&line, cookie, 1, 1000));
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
}

TEST_F(GcLibraryTest, DisconnectWritesTheConfigurationOnceAndASecondOneIsRefused)
{
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS1);
    const CLUINT32 cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    EXPECT_EQ(CL_ERR_NO_ERR, GcWriteFeature(Lib(), line, cookie, "GainStep", 3));
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
    const std::string text = ReadFileText(rig.ConfigPath(GC_CLASS1_NUMBER));
    EXPECT_NE(std::string::npos, text.find("<Gain>3</Gain>")) << text;
    EXPECT_EQ(CL_ERR_INVALID_COOKIE, Lib().Disconnect(cookie));
    CLINT8 bytes[4] = {};
    EXPECT_EQ(CL_ERR_INVALID_COOKIE, Lib().ReadRegister(&line, cookie, 0x10, bytes, 4, 1000));
    // A new connection in the freed slot is another cookie: the old one still names nothing.
    const CLUINT32 again = rig.Connect(line);
    EXPECT_NE(cookie, again);
    EXPECT_EQ(CL_ERR_INVALID_COOKIE, Lib().Disconnect(cookie));
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(again));
}

TEST_F(GcLibraryTest, BaudRateTextsTemplatesAndVersion)
{
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    const CLUINT32 cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    CLINT64 value = 0;
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetParam(&line, cookie, CLP_DEVICE_SUPPORTED_BAUDERATES, &value));
    EXPECT_EQ(0x1F, value);
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetParam(&line, cookie, CLP_DEVICE_BAUDERATE, &value));
    EXPECT_EQ(KV_BAUD_57600, value); // the driver's preferred rate, chosen as KvOpenCamera chooses it
    uint32_t code = 0;
    ASSERT_EQ(SIM_OK, rig.Sim().GetBaudRate(GC_PORT_CLASS2, &code));
    EXPECT_EQ(static_cast<uint32_t>(KV_BAUD_57600), code);
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().SetParam(&line, cookie, CLP_DEVICE_BAUDERATE, 4));
    ASSERT_EQ(SIM_OK, rig.Sim().GetBaudRate(GC_PORT_CLASS2, &code));
    EXPECT_EQ(4u, code);
    for (CLINT64 refused : {CLINT64(0), CLINT64(3), CLINT64(32), CLINT64(-1)})
        EXPECT_EQ(CL_ERR_PARAM_NOT_SUPPORTED, Lib().SetParam(&line, cookie, CLP_DEVICE_BAUDERATE, refused));
    EXPECT_EQ(CL_ERR_PARAM_NOT_SUPPORTED, Lib().GetParam(&line, cookie, 1234, &value));
    ASSERT_EQ(SIM_OK, rig.Sim().GetBaudRate(GC_PORT_CLASS2, &code));
    EXPECT_EQ(4u, code);

    CLINT8 text[200];
    CLUINT32 size = sizeof text;
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetErrorText(CLP_ERR_VALUE_REFUSED, text, &size, cookie));
    EXPECT_NE(nullptr, std::strstr(text, "outside the feature's range"));
    size = 4;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, Lib().GetErrorText(CL_ERR_INVALID_COOKIE, text, &size, cookie));
    EXPECT_EQ(CL_ERR_ERROR_NOT_FOUND, Lib().GetErrorText(-123456, text, &size, cookie));
    size = sizeof text;
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetShortDeviceIDTemplates(text, &size));
    EXPECT_STREQ("Torvik#KV", text);
    size = sizeof text;
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetXMLIDs(&line, cookie, text, &size, 1000));
    EXPECT_STREQ("SchemaVersion.1.1.0@Torvik#KV@XMLVersion.1.1.0", text);
    CLUINT32 xmlSize = 0;
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetXMLDescription(&line, cookie, text, nullptr, &xmlSize, 1000));
    std::vector<CLINT8> xml(xmlSize);
    CLUINT32 small = xmlSize - 1;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, Lib().GetXMLDescription(&line, cookie, text, xml.data(), &small, 1000));
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetXMLDescription(&line, cookie, text, xml.data(), &xmlSize, 1000));
    EXPECT_EQ(0, std::strncmp(xml.data(), "<?xml", 5));
    EXPECT_EQ(CL_ERR_INVALID_DEVICEID, Lib().GetXMLDescription(&line, cookie, "other", xml.data(), &xmlSize, 1000));
    CLUINT32 major = 0, minor = 0;
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().GetCLProtocolVersion(&major, &minor));
    EXPECT_EQ(1u, major);
    EXPECT_EQ(CL_ERR_NO_ERR, Lib().Disconnect(cookie));
}

} // namespace
