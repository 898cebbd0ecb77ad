#include "GcRegisters.h"

#include "ClProtocol.h"
#include "KvCLProtocol.h"

#include <cstdio>
#include <cstring>

namespace {

// The feature whose register (or, for a feature with limits, whose minimum or maximum register)
// starts at address; *offset tells which of the three.
const GcFeature* GcFeatureAt(uint64_t address, uint32_t* offset)
{
    size_t count = 0;
    const GcFeature* features = GcFeatures(&count);
    for (size_t i = 0; i < count; ++i) {
        const GcFeature& f = features[i];
        if (address == f.address) {
            *offset = 0;
            return &f;
        }
        if (GcHasLimits(f) && (address == f.address + GC_MIN_OFFSET || address == f.address + GC_MAX_OFFSET)) {
            *offset = static_cast<uint32_t>(address - f.address);
            return &f;
        }
    }
    return nullptr;
}

uint32_t GcWidthAt(const GcFeature& feature, uint32_t offset)
{
    return offset == 0 ? feature.width : GC_INTEGER_WIDTH;
}

int32_t GcFromKvStatus(KvStatus status)
{
    switch (status) {
    case KV_SUCCESS: return CL_ERR_NO_ERR;
    case KV_ERROR_INVALID_VALUE: return CLP_ERR_VALUE_REFUSED;
    case KV_ERROR_INVALID_ID: return CLP_ERR_READ_ONLY;
    case KV_ERROR_NOT_AVAILABLE: return CLP_ERR_NOT_AVAILABLE;
    default: return CLP_ERR_VALUE_REFUSED;
    }
}

uint32_t GcInfo(GcCameraCalls& camera, int32_t item)
{
    int32_t value = 0;
    camera.GetCameraInfo(item, &value);
    return static_cast<uint32_t>(value);
}

uint32_t GcParameter(GcCameraCalls& camera, int32_t id)
{
    uint32_t value = 0;
    camera.GetParameter(static_cast<uint32_t>(id), &value);
    return value;
}

// Height's limits as the driver's ROI-Y1 range allows them from the present OffsetY: ROI-Y1
// runs from 7 to SensorHeight - 1, and a region never ends above its first row.
void GcRoiHeightLimits(GcCameraCalls& camera, uint32_t* minimum, uint32_t* maximum)
{
    uint32_t y1Min = 0;
    uint32_t y1Max = 0;
    camera.GetParameterAttribute(KV_PARAM_ROI_Y1, &y1Min, &y1Max);
    const uint32_t y0 = GcParameter(camera, KV_PARAM_ROI_Y0);
    *minimum = y1Min >= y0 ? y1Min - y0 + 1 : 1;
    *maximum = y1Max >= y0 ? y1Max - y0 + 1 : 0;
}

// The value of an integer feature's value, minimum or maximum register (no serial traffic except
// for CameraStatus).
int32_t GcReadInteger(GcCameraCalls& camera, const GcFeature& feature, uint32_t offset, uint32_t* value)
{
    *value = 0;
    if (offset != 0) {
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        if (feature.source == GcSource::RoiHeight)
            GcRoiHeightLimits(camera, &minimum, &maximum);
        else
            camera.GetParameterAttribute(static_cast<uint32_t>(feature.id), &minimum, &maximum);
        *value = offset == GC_MIN_OFFSET ? minimum : maximum;
        return CL_ERR_NO_ERR;
    }
    switch (feature.source) {
    case GcSource::Parameter: return GcFromKvStatus(camera.GetParameter(static_cast<uint32_t>(feature.id), value));
    case GcSource::RoiHeight:
        *value = GcParameter(camera, KV_PARAM_ROI_Y1) - GcParameter(camera, KV_PARAM_ROI_Y0) + 1;
        return CL_ERR_NO_ERR;
    case GcSource::Info: *value = GcInfo(camera, feature.id); return CL_ERR_NO_ERR;
    case GcSource::Status: {
        int32_t status = 0;
        camera.GetStatus(&status);
        *value = static_cast<uint32_t>(status);
        return CL_ERR_NO_ERR;
    }
    case GcSource::Command: return CL_ERR_NO_ERR; // a command is always done when its write returns
    default: return CLP_ERR_INVALID_ADDRESS;
    }
}

// The text of a String feature, NUL-terminated in GC_TEXT_WIDTH bytes.
void GcReadText(GcCameraCalls& camera, const GcFeature& feature, char text[GC_TEXT_WIDTH])
{
    std::memset(text, 0, GC_TEXT_WIDTH);
    switch (feature.source) {
    case GcSource::Vendor: std::snprintf(text, GC_TEXT_WIDTH, "%s", GC_VENDOR_NAME); break;
    case GcSource::Model:
        std::snprintf(text, GC_TEXT_WIDTH, "%s class %u model %u", GC_FAMILY_NAME, GcInfo(camera, KV_INFO_SENSOR_CLASS),
                      GcInfo(camera, KV_INFO_MODEL_CODE));
        break;
    case GcSource::InfoText: std::snprintf(text, GC_TEXT_WIDTH, "%u", GcInfo(camera, feature.id)); break;
    default: break;
    }
}

} // namespace

int32_t GcReadRegister(GcCameraCalls& camera, uint64_t address, uint8_t* buffer, uint64_t size)
{
    if (buffer == nullptr)
        return CL_ERR_INVALID_PTR;
    uint32_t offset = 0;
    const GcFeature* feature = GcFeatureAt(address, &offset);
    if (feature == nullptr || size != GcWidthAt(*feature, offset))
        return CLP_ERR_INVALID_ADDRESS;
    if (feature->type == GcNodeType::String) {
        GcReadText(camera, *feature, reinterpret_cast<char*>(buffer));
        return CL_ERR_NO_ERR;
    }
    if (feature->source == GcSource::RowMask) {
        // The driver copies SensorHeight bytes; the rest of the register reads 0.
        std::memset(buffer, 0, GC_ROW_MASK_BYTES);
        return GcFromKvStatus(camera.GetParameter(KV_PARAM_ROW_MASK, buffer));
    }
    uint32_t value = 0;
    const int32_t status = GcReadInteger(camera, *feature, offset, &value);
    if (status == CL_ERR_NO_ERR)
        ClPutLe32(value, buffer);
    return status;
}

int32_t GcWriteRegister(GcCameraCalls& camera, uint64_t address, const uint8_t* buffer, uint64_t size)
{
    if (buffer == nullptr)
        return CL_ERR_INVALID_PTR;
    uint32_t offset = 0;
    const GcFeature* feature = GcFeatureAt(address, &offset);
    if (feature == nullptr || size != GcWidthAt(*feature, offset))
        return CLP_ERR_INVALID_ADDRESS;
    if (offset != 0 || feature->access == GcAccess::ReadOnly)
        return CLP_ERR_READ_ONLY;
    if (feature->source == GcSource::RowMask) {
        // The driver takes the mask by address; the register holds room for the tallest sensor.
        const uintptr_t mask = reinterpret_cast<uintptr_t>(buffer);
        return GcFromKvStatus(camera.SetParameter(KV_PARAM_ROW_MASK, static_cast<uint32_t>(mask),
                                                  static_cast<uint32_t>(static_cast<uint64_t>(mask) >> 32)));
    }
    const uint32_t value = ClGetLe32(buffer);
    switch (feature->source) {
    case GcSource::Parameter: return GcFromKvStatus(camera.SetParameter(feature->id, value, 0));
    case GcSource::RoiHeight: {
        // The driver would take an ROI-Y1 above or below the region's first row alike; a height
        // outside [Height minimum, Height maximum] is refused here before anything is sent.
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        GcRoiHeightLimits(camera, &minimum, &maximum);
        if (value < minimum || value > maximum)
            return CLP_ERR_VALUE_REFUSED;
        const uint32_t y1 = GcParameter(camera, KV_PARAM_ROI_Y0) + value - 1;
        return GcFromKvStatus(camera.SetParameter(KV_PARAM_ROI_Y1, y1, 0));
    }
    case GcSource::Command:
        // GenApi executes a command by writing its command value, 1; any other value is refused.
        if (value != 1)
            return CLP_ERR_VALUE_REFUSED;
        return GcFromKvStatus(camera.SendCommand(feature->id));
    default: return CLP_ERR_READ_ONLY;
    }
}
