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
    case KV_ERROR_DEVICE: return CLP_ERR_SERIAL_FAILED;
    default: return CLP_ERR_DRIVER_FAILED; // never a range refusal: something was or may have been sent
    }
}

// A failure of the line during an access, as the interface's status: a time-out as the serial
// API's own, any other failure as ours.
int32_t GcFromLineStatus(int32_t lineStatus)
{
    if (lineStatus == CL_ERR_NO_ERR)
        return CL_ERR_NO_ERR;
    return lineStatus == CL_ERR_TIMEOUT ? CL_ERR_TIMEOUT : CLP_ERR_SERIAL_FAILED;
}

// The driver's calls with their statuses as the interface's; the first failure stops a chain.
int32_t GcInfo(GcCameraCalls& camera, int32_t item, uint32_t* value)
{
    int32_t v = 0;
    const int32_t status = GcFromKvStatus(camera.GetCameraInfo(item, &v));
    *value = static_cast<uint32_t>(v);
    return status;
}

int32_t GcParameter(GcCameraCalls& camera, int32_t id, uint32_t* value)
{
    *value = 0;
    return GcFromKvStatus(camera.GetParameter(static_cast<uint32_t>(id), value));
}

int32_t GcAttribute(GcCameraCalls& camera, int32_t id, uint32_t* minimum, uint32_t* maximum)
{
    *minimum = 0;
    *maximum = 0;
    return GcFromKvStatus(camera.GetParameterAttribute(static_cast<uint32_t>(id), minimum, maximum));
}

// The region's rows as the driver holds them.
struct GcRegion {
    uint32_t y0, y1;       // ROI-Y0, ROI-Y1
    uint32_t y0Max;        // ROI-Y0's maximum
    uint32_t y1Min, y1Max; // ROI-Y1's range: 7 .. SensorHeight - 1
    uint32_t Height() const { return y1 >= y0 ? y1 - y0 + 1 : 0; }
};

int32_t GcReadRegion(GcCameraCalls& camera, GcRegion* r)
{
    uint32_t y0Min = 0;
    int32_t status = GcParameter(camera, KV_PARAM_ROI_Y0, &r->y0);
    if (status == CL_ERR_NO_ERR)
        status = GcParameter(camera, KV_PARAM_ROI_Y1, &r->y1);
    if (status == CL_ERR_NO_ERR)
        status = GcAttribute(camera, KV_PARAM_ROI_Y0, &y0Min, &r->y0Max);
    if (status == CL_ERR_NO_ERR)
        status = GcAttribute(camera, KV_PARAM_ROI_Y1, &r->y1Min, &r->y1Max);
    return status;
}

// A feature's present range. The driver checks each parameter alone and would take an ROI-Y0
// past ROI-Y1, a region past the sensor's last row, or a period at or below the exposure, which
// leaves the camera in a state it cannot be in; these ranges are the driver's narrowed so that
// every value inside them keeps the region, the period and the exposure consistent:
// - OffsetY moves the region with its height kept: 0 (8 - Height for a region below 8 rows, so
//   that ROI-Y1 stays at 7 or more) to SensorHeight - Height (and ROI-Y0's own maximum);
// - Height: ROI-Y1 from max(7, ROI-Y0) to SensorHeight - 1, as rows from OffsetY;
// - AcquisitionFramePeriod: the driver's minimum, and above the exposure.
int32_t GcLimits(GcCameraCalls& camera, const GcFeature& feature, uint32_t* minimum, uint32_t* maximum)
{
    *minimum = 0;
    *maximum = 0;
    if (feature.source == GcSource::RoiOffset || feature.source == GcSource::RoiHeight) {
        GcRegion r{};
        const int32_t status = GcReadRegion(camera, &r);
        if (status != CL_ERR_NO_ERR)
            return status;
        if (feature.source == GcSource::RoiOffset) {
            const uint32_t height = r.Height();
            const uint32_t sensorRows = r.y1Max + 1;
            *minimum = height < r.y1Min + 1 ? r.y1Min + 1 - height : 0;
            *maximum = height <= sensorRows ? sensorRows - height : 0;
            if (*maximum > r.y0Max)
                *maximum = r.y0Max;
        } else {
            *minimum = r.y1Min >= r.y0 ? r.y1Min - r.y0 + 1 : 1;
            *maximum = r.y1Max >= r.y0 ? r.y1Max - r.y0 + 1 : 0;
        }
        return CL_ERR_NO_ERR;
    }
    int32_t status = GcAttribute(camera, feature.id, minimum, maximum);
    if (status == CL_ERR_NO_ERR && feature.id == KV_PARAM_PERIOD) {
        uint32_t exposure = 0;
        status = GcParameter(camera, KV_PARAM_EXPOSURE, &exposure);
        if (status == CL_ERR_NO_ERR && *minimum <= exposure)
            *minimum = exposure + 1;
    }
    return status;
}

// The value of an integer feature's value, minimum or maximum register.
int32_t GcReadInteger(GcCameraCalls& camera, const GcFeature& feature, uint32_t offset, uint32_t* value)
{
    *value = 0;
    if (offset != 0) {
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        const int32_t status = GcLimits(camera, feature, &minimum, &maximum);
        *value = offset == GC_MIN_OFFSET ? minimum : maximum;
        return status;
    }
    switch (feature.source) {
    case GcSource::Parameter:
    case GcSource::RoiOffset: return GcParameter(camera, feature.id, value);
    case GcSource::RoiHeight: {
        GcRegion r{};
        const int32_t status = GcReadRegion(camera, &r);
        *value = r.Height();
        return status;
    }
    case GcSource::Info: return GcInfo(camera, feature.id, value);
    case GcSource::Status: {
        int32_t status = 0;
        const int32_t result = GcFromKvStatus(camera.GetStatus(&status));
        *value = static_cast<uint32_t>(status);
        return result;
    }
    case GcSource::Command: return CL_ERR_NO_ERR; // a command is always done when its write returns
    default: return CLP_ERR_INVALID_ADDRESS;
    }
}

// The text of a String feature, NUL-terminated in GC_TEXT_WIDTH bytes.
int32_t GcReadText(GcCameraCalls& camera, const GcFeature& feature, char text[GC_TEXT_WIDTH])
{
    std::memset(text, 0, GC_TEXT_WIDTH);
    uint32_t first = 0;
    uint32_t second = 0;
    int32_t status = CL_ERR_NO_ERR;
    switch (feature.source) {
    case GcSource::Vendor: std::snprintf(text, GC_TEXT_WIDTH, "%s", GC_VENDOR_NAME); break;
    case GcSource::Model:
        status = GcInfo(camera, KV_INFO_SENSOR_CLASS, &first);
        if (status == CL_ERR_NO_ERR)
            status = GcInfo(camera, KV_INFO_MODEL_CODE, &second);
        if (status == CL_ERR_NO_ERR)
            std::snprintf(text, GC_TEXT_WIDTH, "%s class %u model %u", GC_FAMILY_NAME, first, second);
        break;
    case GcSource::InfoText:
        status = GcInfo(camera, feature.id, &first);
        if (status == CL_ERR_NO_ERR)
            std::snprintf(text, GC_TEXT_WIDTH, "%u", first);
        break;
    default: break;
    }
    return status;
}

int32_t GcRead(GcCameraCalls& camera, const GcFeature& feature, uint32_t offset, uint8_t* buffer)
{
    if (feature.type == GcNodeType::String) {
        char text[GC_TEXT_WIDTH];
        const int32_t status = GcReadText(camera, feature, text);
        if (status == CL_ERR_NO_ERR)
            std::memcpy(buffer, text, GC_TEXT_WIDTH);
        return status;
    }
    if (feature.source == GcSource::RowMask) {
        // The driver copies SensorHeight bytes; the rest of the register reads 0.
        uint8_t mask[GC_ROW_MASK_BYTES] = {};
        const int32_t status = GcFromKvStatus(camera.GetParameter(KV_PARAM_ROW_MASK, mask));
        if (status == CL_ERR_NO_ERR)
            std::memcpy(buffer, mask, GC_ROW_MASK_BYTES);
        return status;
    }
    uint32_t value = 0;
    const int32_t status = GcReadInteger(camera, feature, offset, &value);
    if (status == CL_ERR_NO_ERR)
        ClPutLe32(value, buffer);
    return status;
}

// The feature a write of [address, address + size) would set, or the status refusing it.
int32_t GcWritable(uint64_t address, const uint8_t* buffer, uint64_t size, const GcFeature** feature)
{
    if (buffer == nullptr)
        return CL_ERR_INVALID_PTR;
    uint32_t offset = 0;
    *feature = GcFeatureAt(address, &offset);
    if (*feature == nullptr || size != GcWidthAt(**feature, offset))
        return CLP_ERR_INVALID_ADDRESS;
    if (offset != 0 || (*feature)->access == GcAccess::ReadOnly)
        return CLP_ERR_READ_ONLY;
    return CL_ERR_NO_ERR;
}

int32_t GcCheck(GcCameraCalls& camera, const GcFeature& feature, const uint8_t* buffer)
{
    if (feature.source == GcSource::RowMask)
        return CL_ERR_NO_ERR; // any bytes: non-zero selects the row
    const uint32_t value = ClGetLe32(buffer);
    if (feature.source == GcSource::Command)
        return value == 1 ? CL_ERR_NO_ERR : CLP_ERR_VALUE_REFUSED; // GenApi's command value
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    const int32_t status = GcLimits(camera, feature, &minimum, &maximum);
    if (status != CL_ERR_NO_ERR)
        return status;
    return value < minimum || value > maximum ? CLP_ERR_VALUE_REFUSED : CL_ERR_NO_ERR;
}

int32_t GcSend(GcCameraCalls& camera, const GcFeature& feature, const uint8_t* buffer)
{
    if (feature.source == GcSource::RowMask) {
        // The driver takes the mask by address; the register holds room for the tallest sensor.
        const uintptr_t mask = reinterpret_cast<uintptr_t>(buffer);
        return GcFromKvStatus(camera.SetParameter(KV_PARAM_ROW_MASK, static_cast<uint32_t>(mask),
                                                  static_cast<uint32_t>(static_cast<uint64_t>(mask) >> 32)));
    }
    const uint32_t value = ClGetLe32(buffer);
    switch (feature.source) {
    case GcSource::Parameter: return GcFromKvStatus(camera.SetParameter(feature.id, value, 0));
    case GcSource::RoiOffset: {
        // The region moves with its height: the end it moves towards goes first, so that the
        // camera never holds a region whose last row lies above its first.
        GcRegion r{};
        int32_t status = GcReadRegion(camera, &r);
        if (status != CL_ERR_NO_ERR)
            return status;
        const uint32_t y1 = value + r.Height() - 1;
        const bool down = y1 > r.y1;
        status = GcFromKvStatus(down ? camera.SetParameter(KV_PARAM_ROI_Y1, y1, 0)
                                     : camera.SetParameter(KV_PARAM_ROI_Y0, value, 0));
        if (status != CL_ERR_NO_ERR)
            return status;
        return GcFromKvStatus(down ? camera.SetParameter(KV_PARAM_ROI_Y0, value, 0)
                                   : camera.SetParameter(KV_PARAM_ROI_Y1, y1, 0));
    }
    case GcSource::RoiHeight: {
        uint32_t y0 = 0;
        const int32_t status = GcParameter(camera, KV_PARAM_ROI_Y0, &y0);
        if (status != CL_ERR_NO_ERR)
            return status;
        return GcFromKvStatus(camera.SetParameter(KV_PARAM_ROI_Y1, y0 + value - 1, 0));
    }
    case GcSource::Command: return GcFromKvStatus(camera.SendCommand(feature.id));
    default: return CLP_ERR_READ_ONLY;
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
    camera.TakeLineStatus(); // what an earlier access left is not this read's
    const int32_t status = GcRead(camera, *feature, offset, buffer);
    const int32_t line = GcFromLineStatus(camera.TakeLineStatus());
    return line != CL_ERR_NO_ERR ? line : status;
}

int32_t GcCheckRegisterWrite(GcCameraCalls& camera, uint64_t address, const uint8_t* buffer, uint64_t size)
{
    const GcFeature* feature = nullptr;
    const int32_t status = GcWritable(address, buffer, size, &feature);
    return status != CL_ERR_NO_ERR ? status : GcCheck(camera, *feature, buffer);
}

int32_t GcWriteRegister(GcCameraCalls& camera, uint64_t address, const uint8_t* buffer, uint64_t size)
{
    const GcFeature* feature = nullptr;
    int32_t status = GcWritable(address, buffer, size, &feature);
    if (status == CL_ERR_NO_ERR)
        status = GcCheck(camera, *feature, buffer);
    if (status != CL_ERR_NO_ERR)
        return status;
    camera.TakeLineStatus();
    status = GcSend(camera, *feature, buffer);
    const int32_t line = GcFromLineStatus(camera.TakeLineStatus());
    return line != CL_ERR_NO_ERR ? line : status;
}
