// Setting a feature by name puts exactly the bytes on the line that the matching driver call
// puts there, and a refused value puts none: one session through the driver's exports, one
// through the CLProtocol library (natively driven by Aravis's GenApi engine), on the same
// simulated camera, given the same settings in the same order.
#include "GcFeatureMap.h"
#include "GcFeatureSetter.h"
#include "GcTestRig.h"
#include "Kvcore.h"
#include "OsPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string GcWrites(const std::vector<SimRegisterWrite>& writes, size_t first)
{
    std::string text;
    for (size_t i = first; i < writes.size(); ++i)
        text += std::to_string(writes[i].reg) + "=" + std::to_string(writes[i].value) + " ";
    return text;
}

enum GcOutcome {
    kSends,   // register writes reach the camera
    kStores,  // kept for later (PostTriggerFrame goes out at AcquisitionStart)
    kRefused, // outside the feature's range
};

struct GcCase {
    const char* feature;
    int64_t value;
    std::function<KvStatus(KvCameraHandle)> kvCall; // what the driver's API does for it
    GcOutcome outcome;
    const std::vector<uint8_t>* bytes = nullptr; // a Register feature's bytes, instead of value
};

KvStatus Param(KvCameraHandle camera, int32_t id, uint32_t value)
{
    return KvSetParameter(camera, id, value, 0);
}

// Rows 100 to 199 of the register's room for the tallest sensor; the driver takes the buffer's
// address as valueHigh:value.
std::vector<uint8_t> GcRowMask()
{
    std::vector<uint8_t> mask(GC_ROW_MASK_BYTES, 0);
    for (size_t row = 100; row < 200; ++row)
        mask[row] = 1;
    return mask;
}
const std::vector<uint8_t> kRowMask = GcRowMask();

KvStatus RowMask(KvCameraHandle camera)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(kRowMask.data());
    return KvSetParameter(camera, KV_PARAM_ROW_MASK, static_cast<uint32_t>(address),
                          static_cast<uint32_t>(address >> 32));
}

// In order: each case starts from the state the ones above left. The class-2 camera has firmware
// 20 (row masks, the gap registers of the timing); Period 10000 at open.
const std::vector<GcCase> kCases = {
    {"ExposureTime", 3000, [](KvCameraHandle c) { return Param(c, KV_PARAM_EXPOSURE, 3000); }, kSends},
    {"ExposureTime", 10000, [](KvCameraHandle c) { return Param(c, KV_PARAM_EXPOSURE, 10000); }, kRefused},
    {"ExposureTime", 0, [](KvCameraHandle c) { return Param(c, KV_PARAM_EXPOSURE, 0); }, kRefused},
    {"AcquisitionFramePeriod", 20000, [](KvCameraHandle c) { return Param(c, KV_PARAM_PERIOD, 20000); }, kSends},
    {"ExposureTime", 15000, [](KvCameraHandle c) { return Param(c, KV_PARAM_EXPOSURE, 15000); }, kSends},
    {"AcquisitionFramePeriod", 50001, [](KvCameraHandle c) { return Param(c, KV_PARAM_PERIOD, 50001); }, kRefused},
    {"GainStep", 2, [](KvCameraHandle c) { return Param(c, KV_PARAM_GAIN, 2); }, kSends},
    {"GainStep", 4, [](KvCameraHandle c) { return Param(c, KV_PARAM_GAIN, 4); }, kRefused},
    {"ExposureTimeUs", 14000, [](KvCameraHandle c) { return Param(c, KV_PARAM_EXPOSURE, 14000); }, kSends},
    {"ExposureTimeUs", 15000, [](KvCameraHandle c) { return Param(c, KV_PARAM_EXPOSURE, 15000); }, kSends},
    {"Height", 1000, [](KvCameraHandle c) { return Param(c, KV_PARAM_ROI_Y1, 999); }, kSends},
    // OffsetY moves the region with its height: the far end first when it moves down.
    {"OffsetY", 100,
     [](KvCameraHandle c) {
         const KvStatus status = Param(c, KV_PARAM_ROI_Y1, 1099);
         return status != KV_SUCCESS ? status : Param(c, KV_PARAM_ROI_Y0, 100);
     },
     kSends},
    {"OffsetY", 50,
     [](KvCameraHandle c) {
         const KvStatus status = Param(c, KV_PARAM_ROI_Y0, 50);
         return status != KV_SUCCESS ? status : Param(c, KV_PARAM_ROI_Y1, 1049);
     },
     kSends},
    {"OffsetY", 100,
     [](KvCameraHandle c) {
         const KvStatus status = Param(c, KV_PARAM_ROI_Y1, 1099);
         return status != KV_SUCCESS ? status : Param(c, KV_PARAM_ROI_Y0, 100);
     },
     kSends},
    {"Height", 1629, [](KvCameraHandle c) { return Param(c, KV_PARAM_ROI_Y1, 1728); }, kRefused},
    {"OffsetY", 1720, [](KvCameraHandle c) { return Param(c, KV_PARAM_ROI_Y0, 1720); }, kRefused},
    {"TriggerMode", 0, [](KvCameraHandle c) { return Param(c, KV_PARAM_RECORD_MODE, 0); }, kSends},
    {"ExpMode", 1, [](KvCameraHandle c) { return Param(c, KV_PARAM_EXP_MODE, 1); }, kSends},
    {"PixGain", 1, [](KvCameraHandle c) { return Param(c, KV_PARAM_PIX_GAIN, 1); }, kSends},
    {"SyncInCfg", 3, [](KvCameraHandle c) { return Param(c, KV_PARAM_SYNC_IN_CFG, 3); }, kSends},
    {"TriggerInCfg", 2, [](KvCameraHandle c) { return Param(c, KV_PARAM_TRIGGER_IN_CFG, 2); }, kSends},
    {"PostTriggerFrame", 256, [](KvCameraHandle c) { return Param(c, KV_PARAM_POST_TRIGGER_FRAME, 256); }, kStores},
    {"ROIMode", 1, [](KvCameraHandle c) { return Param(c, KV_PARAM_ROI_MODE, 1); }, kSends},
    {"RowMask", 0, RowMask, kSends, &kRowMask},
    {"AcquisitionStart", 1, [](KvCameraHandle c) { return KvSendCommand(c, KV_CMD_START); }, kSends},
    {"TriggerSoftware", 1, [](KvCameraHandle c) { return KvSendCommand(c, KV_CMD_TRIGGER); }, kSends},
    {"AcquisitionStop", 1, [](KvCameraHandle c) { return KvSendCommand(c, KV_CMD_STOP); }, kSends},
    {"DeviceReset", 1, [](KvCameraHandle c) { return KvSendCommand(c, KV_CMD_RESET); }, kSends},
};

TEST(GcFeatureLine, EachFeatureSendsWhatItsDriverCallSends)
{
    GcRig rig;
    ASSERT_TRUE(rig.Ready());
    KvCameraDescriptor cameras[4];
    uint32_t count = 4;
    ASSERT_EQ(KV_SUCCESS, KvEnumCameras(rig.SerialFolder().c_str(), cameras, &count));
    KvCameraHandle camera = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvOpenCamera(GC_PORT_CLASS2, &camera)); // an unknown grabber: key = port
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    ASSERT_TRUE(line.Open());
    const uint32_t cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    std::unique_ptr<GcFeatureSetter> setter = GcMakeFeatureSetter(rig.Library(), line, cookie);

    for (const GcCase& c : kCases) {
        SCOPED_TRACE(std::string(c.feature) + " = " + std::to_string(c.value));
        const size_t kvFirst = rig.Sim().RegisterWrites(GC_PORT_CLASS2).size();
        const size_t kvCommands = rig.Sim().Commands(GC_PORT_CLASS2).size();
        const bool refused = c.outcome == kRefused;
        EXPECT_EQ(refused ? KV_ERROR_INVALID_VALUE : KV_SUCCESS, c.kvCall(camera));
        const std::string kvWrites = GcWrites(rig.Sim().RegisterWrites(GC_PORT_CLASS2), kvFirst);
        const size_t kvCommandCount = rig.Sim().Commands(GC_PORT_CLASS2).size() - kvCommands;

        const size_t gcFirst = rig.Sim().RegisterWrites(GC_PORT_CLASS2).size();
        const size_t gcCommands = rig.Sim().Commands(GC_PORT_CLASS2).size();
        const uint32_t lineWrites = line.writes;
        EXPECT_EQ(refused ? CLP_ERR_VALUE_REFUSED : 0,
                  c.bytes != nullptr ? setter->SetBytes(c.feature, *c.bytes) : setter->Set(c.feature, c.value));
        EXPECT_EQ(kvWrites, GcWrites(rig.Sim().RegisterWrites(GC_PORT_CLASS2), gcFirst));
        EXPECT_EQ(kvCommandCount, rig.Sim().Commands(GC_PORT_CLASS2).size() - gcCommands);
        if (c.outcome == kSends)
            EXPECT_NE("", kvWrites);
        else
            EXPECT_EQ(lineWrites, line.writes) << "nothing was to be sent";
    }

    // Reads give what the driver's getters give, limits included.
    const struct {
        const char* feature;
        int64_t expected;
    } kReads[] = {
        {"ExposureTime", 15000},
        {"AcquisitionFramePeriod", 20000},
        {"GainStep", 2},
        {"OffsetY", 100},
        {"Height", 1000},
        {"TriggerMode", 0},
        {"ExpMode", 1},
        {"PostTriggerFrame", 256},
        {"Width", 2320},
        {"SensorHeight", 1728},
        {"ExposureTimeMax", 19999},
        {"HeightMax", 1628},
        {"OffsetYMax", 728},
        {"ExposureTimeUs", 15000},
        {"AcquisitionFramePeriodMin", 15001},
        {"SensorClass", 2},
        {"RowMaskSupport", 1},
    };
    for (const auto& r : kReads) {
        int64_t value = -1;
        EXPECT_TRUE(setter->Get(r.feature, &value)) << r.feature;
        EXPECT_EQ(r.expected, value) << r.feature;
    }
    uint32_t modeIndex = 0;
    ASSERT_EQ(KV_SUCCESS, KvGetParameter(camera, KV_PARAM_MODE_INDEX, &modeIndex, nullptr));
    int64_t value = -1;
    EXPECT_TRUE(setter->Get("ModeIndex", &value));
    EXPECT_EQ(modeIndex, value);

    setter.reset();
    EXPECT_EQ(CL_ERR_NO_ERR, rig.Library().Disconnect(cookie));
    EXPECT_EQ(KV_SUCCESS, KvCloseCamera(camera));
    KvUnloadDriver();
}

} // namespace
