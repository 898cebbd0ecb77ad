#include "GcFeatureMap.h"

#include "Kvcore.h"

#include <cstring>

namespace {

constexpr GcAccess RO = GcAccess::ReadOnly;
constexpr GcAccess RW = GcAccess::ReadWrite;
constexpr const char* kDevice = "DeviceControl";
constexpr const char* kImage = "ImageFormatControl";
constexpr const char* kAcquisition = "AcquisitionControl";
constexpr const char* kOwn = "TorvikControl";

// Addresses: integers from 0x0000 in steps of 0x10 (value, minimum, maximum), texts from 0x1000
// in steps of 0x40, the row mask at 0x2000. The numbers never change once shipped: a GenICam
// application may keep an XML it fetched earlier.
const GcFeature kFeatures[] = {
    {"DeviceVendorName", kDevice, GcNodeType::String, RO, GcSource::Vendor, 0, 0x1000, GC_TEXT_WIDTH, "", nullptr,
     "fixed text", "The camera's maker."},
    {"DeviceModelName", kDevice, GcNodeType::String, RO, GcSource::Model, 0, 0x1040, GC_TEXT_WIDTH, "", nullptr,
     "KvGetCameraInfo(KV_INFO_SENSOR_CLASS, KV_INFO_MODEL_CODE)", "Sensor class and model code of the camera."},
    {"DeviceSerialNumber", kDevice, GcNodeType::String, RO, GcSource::InfoText, KV_INFO_CAMERA_NUMBER, 0x1080,
     GC_TEXT_WIDTH, "", nullptr, "KvGetCameraInfo(KV_INFO_CAMERA_NUMBER)",
     "The camera number: it names the configuration and calibration files."},
    {"DeviceFirmwareVersion", kDevice, GcNodeType::String, RO, GcSource::InfoText, KV_INFO_FIRMWARE_VERSION, 0x10C0,
     GC_TEXT_WIDTH, "", nullptr, "KvGetCameraInfo(KV_INFO_FIRMWARE_VERSION)", "Firmware version (register 3)."},
    {"DeviceReset", kDevice, GcNodeType::Command, RW, GcSource::Command, KV_CMD_RESET, 0x0000, GC_INTEGER_WIDTH, "",
     nullptr, "KvSendCommand(KV_CMD_RESET)", "Strobe reset; a class-2 camera is set up again."},

    {"Width", kImage, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_WIDTH, 0x0010, GC_INTEGER_WIDTH, "pixels",
     nullptr, "KvGetCameraInfo(KV_INFO_WIDTH)", "Pixels per row."},
    {"SensorHeight", kImage, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_HEIGHT, 0x0020, GC_INTEGER_WIDTH, "rows",
     nullptr, "KvGetCameraInfo(KV_INFO_HEIGHT)", "Rows of the sensor."},
    {"OffsetY", kImage, GcNodeType::Integer, RW, GcSource::RoiOffset, KV_PARAM_ROI_Y0, 0x0030, GC_INTEGER_WIDTH, "rows",
     nullptr, "KvSetParameter(KV_PARAM_ROI_Y0, KV_PARAM_ROI_Y1 = OffsetY + Height - 1)",
     "First row of the region of interest (ROI-Y0); a write moves the region and keeps its Height, so OffsetY + "
     "Height stays at most SensorHeight."},
    {"Height", kImage, GcNodeType::Integer, RW, GcSource::RoiHeight, KV_PARAM_ROI_Y1, 0x0040, GC_INTEGER_WIDTH, "rows",
     nullptr, "KvSetParameter(KV_PARAM_ROI_Y1, OffsetY + Height - 1)",
     "Rows of the region of interest: ROI-Y1 - ROI-Y0 + 1; a write sets ROI-Y1."},

    {"ExposureTime", kAcquisition, GcNodeType::Float, RW, GcSource::Parameter, KV_PARAM_EXPOSURE, 0x0050,
     GC_INTEGER_WIDTH, "us", nullptr, "KvSetParameter(KV_PARAM_EXPOSURE)",
     "Exposure in microseconds (whole microseconds); at most AcquisitionFramePeriod - 1."},
    {"TriggerMode", kAcquisition, GcNodeType::Enumeration, RW, GcSource::Parameter, KV_PARAM_RECORD_MODE, 0x0070,
     GC_INTEGER_WIDTH, "", "Off=0;On=1", "KvSetParameter(KV_PARAM_RECORD_MODE)",
     "On: a started recording waits for its trigger (RecordMode 1); Off: the start triggers it (RecordMode 0)."},
    {"TriggerSoftware", kAcquisition, GcNodeType::Command, RW, GcSource::Command, KV_CMD_TRIGGER, 0x0080,
     GC_INTEGER_WIDTH, "", nullptr, "KvSendCommand(KV_CMD_TRIGGER)",
     "Software trigger (nothing is sent while TriggerInCfg is 3)."},
    {"AcquisitionStart", kAcquisition, GcNodeType::Command, RW, GcSource::Command, KV_CMD_START, 0x0090,
     GC_INTEGER_WIDTH, "", nullptr, "KvSendCommand(KV_CMD_START)", "Prepares and starts a recording."},
    {"AcquisitionStop", kAcquisition, GcNodeType::Command, RW, GcSource::Command, KV_CMD_STOP, 0x00A0, GC_INTEGER_WIDTH,
     "", nullptr, "KvSendCommand(KV_CMD_STOP)", "Stops the recording."},

    {"ExposureTimeUs", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_EXPOSURE, 0x0050, GC_INTEGER_WIDTH,
     "us", nullptr, "KvSetParameter(KV_PARAM_EXPOSURE)",
     "Exposure in whole microseconds as an integer (the register of ExposureTime)."},
    {"AcquisitionFramePeriod", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_PERIOD, 0x0060,
     GC_INTEGER_WIDTH, "us", nullptr, "KvSetParameter(KV_PARAM_PERIOD)",
     "Frame period in microseconds; its minimum follows the region of interest and ExpMode, and stays above "
     "ExposureTime."},
    {"GainStep", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_GAIN, 0x00B0, GC_INTEGER_WIDTH, "step",
     nullptr, "KvSetParameter(KV_PARAM_GAIN)",
     "Gain step 0 to 3: selects the sensor's bias-voltage set (no gain in dB, hence no standard Gain)."},
    {"RecordMode", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_RECORD_MODE, 0x0070, GC_INTEGER_WIDTH,
     "", nullptr, "KvSetParameter(KV_PARAM_RECORD_MODE)",
     "Recording mode (the register of TriggerMode); 1 after every open."},
    {"SyncInCfg", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_SYNC_IN_CFG, 0x00C0, GC_INTEGER_WIDTH,
     "", nullptr, "KvSetParameter(KV_PARAM_SYNC_IN_CFG)", "Synchronisation input configuration 0 to 4."},
    {"ROIMode", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_ROI_MODE, 0x00D0, GC_INTEGER_WIDTH, "",
     nullptr, "KvSetParameter(KV_PARAM_ROI_MODE)", "0: row range (OffsetY, Height); 1: row mask (when supported)."},
    {"RowMask", kOwn, GcNodeType::Register, RW, GcSource::RowMask, KV_PARAM_ROW_MASK, 0x2000, GC_ROW_MASK_BYTES, "",
     nullptr, "KvSetParameter(KV_PARAM_ROW_MASK)",
     "One byte per sensor row, non-zero = selected; bytes past SensorHeight are ignored and read 0."},
    {"ExpMode", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_EXP_MODE, 0x00E0, GC_INTEGER_WIDTH, "",
     nullptr, "KvSetParameter(KV_PARAM_EXP_MODE)", "Exposure mode 0 or 1."},
    {"PixGain", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_PIX_GAIN, 0x00F0, GC_INTEGER_WIDTH, "",
     nullptr, "KvSetParameter(KV_PARAM_PIX_GAIN)", "Pixel gain 0 to 2."},
    {"TriggerInCfg", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_TRIGGER_IN_CFG, 0x0100,
     GC_INTEGER_WIDTH, "", nullptr, "KvSetParameter(KV_PARAM_TRIGGER_IN_CFG)", "Trigger input configuration 0 to 3."},
    {"PostTriggerFrame", kOwn, GcNodeType::Integer, RW, GcSource::Parameter, KV_PARAM_POST_TRIGGER_FRAME, 0x0110,
     GC_INTEGER_WIDTH, "frames", nullptr, "KvSetParameter(KV_PARAM_POST_TRIGGER_FRAME)",
     "Frames recorded after the trigger; sent at AcquisitionStart."},
    {"OverlapRow", kOwn, GcNodeType::Integer, RO, GcSource::Parameter, KV_PARAM_OVERLAP_ROW, 0x0120, GC_INTEGER_WIDTH,
     "rows", nullptr, "KvGetParameter(KV_PARAM_OVERLAP_ROW)",
     "Class 2, when exposure and readout overlap: the row where they meet; else the read fails (not available)."},
    {"ModeIndex", kOwn, GcNodeType::Integer, RO, GcSource::Parameter, KV_PARAM_MODE_INDEX, 0x0130, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetParameter(KV_PARAM_MODE_INDEX)", "Index of the calibration mode of the settings."},
    {"ModeGroup", kOwn, GcNodeType::Integer, RO, GcSource::Parameter, KV_PARAM_MODE_GROUP, 0x0140, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetParameter(KV_PARAM_MODE_GROUP)", "Group of the calibration mode of the settings."},
    {"CameraStatus", kOwn, GcNodeType::Integer, RO, GcSource::Status, 0, 0x0150, GC_INTEGER_WIDTH, "", nullptr,
     "KvGetStatus", "Bit 0 of the camera's status register (1 also when the camera does not answer)."},
    {"CameraKey", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_CAMERA_KEY, 0x0160, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetCameraInfo(KV_INFO_CAMERA_KEY)", "Key of the camera's port (key base of the grabber + port)."},
    {"SensorClass", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_SENSOR_CLASS, 0x0170, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetCameraInfo(KV_INFO_SENSOR_CLASS)", "Sensor class 1 (1280 x 1024) or 2 (1728 rows)."},
    {"ModelCode", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_MODEL_CODE, 0x0180, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetCameraInfo(KV_INFO_MODEL_CODE)", "Model code of the information block."},
    {"ConfigCode", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_CONFIG_CODE, 0x0190, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetCameraInfo(KV_INFO_CONFIG_CODE)", "Configuration code of the information block."},
    {"GrabberTag", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_GRABBER_TAG, 0x01A0, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetCameraInfo(KV_INFO_GRABBER_TAG)", "Tag of the frame grabber's serial library."},
    {"CalibrationFile", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_CALIBRATION_FILE, 0x01B0,
     GC_INTEGER_WIDTH, "", nullptr, "KvGetCameraInfo(KV_INFO_CALIBRATION_FILE)",
     "1 when the camera's calibration file exists."},
    {"RowMaskSupport", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_ROW_MASK_SUPPORT, 0x01C0,
     GC_INTEGER_WIDTH, "", nullptr, "KvGetCameraInfo(KV_INFO_ROW_MASK_SUPPORT)", "1 when ROIMode 1 is possible."},
    {"SensorVariant", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_SENSOR_VARIANT, 0x01D0, GC_INTEGER_WIDTH,
     "", nullptr, "KvGetCameraInfo(KV_INFO_SENSOR_VARIANT)", "Sensor variant 1, 2 or 3."},
    {"ReferenceColumns", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_REFERENCE_COLUMNS, 0x01E0,
     GC_INTEGER_WIDTH, "pixels", nullptr, "KvGetCameraInfo(KV_INFO_REFERENCE_COLUMNS)",
     "Reference bytes in front of each raw row."},
    {"Class1Flag", kOwn, GcNodeType::Integer, RO, GcSource::Info, KV_INFO_CLASS1_FLAG, 0x01F0, GC_INTEGER_WIDTH, "",
     nullptr, "KvGetCameraInfo(KV_INFO_CLASS1_FLAG)", "1 on a class-1 camera."},
};

} // namespace

const GcFeature* GcFeatures(size_t* count)
{
    *count = sizeof kFeatures / sizeof kFeatures[0];
    return kFeatures;
}

const GcFeature* GcFindFeature(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const GcFeature& feature : kFeatures)
        if (std::strcmp(feature.name, name) == 0)
            return &feature;
    return nullptr;
}

bool GcHasLimits(const GcFeature& feature)
{
    return feature.access == GcAccess::ReadWrite &&
           (feature.source == GcSource::Parameter || feature.source == GcSource::RoiOffset ||
            feature.source == GcSource::RoiHeight);
}

std::vector<const GcFeature*> GcLimitsFollow(const GcFeature& feature)
{
    // The region's two ends bound each other; the exposure lies below the period; the period's
    // minimum follows the rows read out (region, row mask), ExpMode, and stays above the exposure.
    static const struct {
        const char* feature;
        const char* follows[7];
    } kFollows[] = {
        {"OffsetY", {"Height"}},
        {"Height", {"OffsetY"}},
        {"ExposureTime", {"AcquisitionFramePeriod"}},
        {"ExposureTimeUs", {"AcquisitionFramePeriod"}},
        {"AcquisitionFramePeriod", {"OffsetY", "Height", "ROIMode", "RowMask", "ExpMode", "ExposureTime"}},
    };
    std::vector<const GcFeature*> follows;
    for (const auto& entry : kFollows)
        if (std::strcmp(entry.feature, feature.name) == 0)
            for (const char* name : entry.follows)
                if (name != nullptr)
                    follows.push_back(GcFindFeature(name));
    return follows;
}

std::vector<GcEnumEntry> GcEnumEntries(const GcFeature& feature)
{
    std::vector<GcEnumEntry> entries;
    if (feature.enumEntries == nullptr)
        return entries;
    const std::string text = feature.enumEntries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = text.substr(start, end - start);
        const size_t eq = entry.find('=');
        entries.push_back({entry.substr(0, eq), static_cast<uint32_t>(std::stoul(entry.substr(eq + 1)))});
        start = end + 1;
    }
    return entries;
}
