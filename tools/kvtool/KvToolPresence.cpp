#include "KvToolPresence.h"

#include "ClProtocol.h"
#include "KvNames.h"

#include <cstring>

namespace {

// The parameters the configuration file keeps, in its order; RowMask is not among them.
const uint32_t kStoredParameters[] = {
    KV_PARAM_EXPOSURE,  KV_PARAM_PERIOD, KV_PARAM_GAIN,   KV_PARAM_RECORD_MODE,    KV_PARAM_SYNC_IN_CFG,
    KV_PARAM_EXP_MODE,  KV_PARAM_PIX_GAIN, KV_PARAM_ROI_MODE, KV_PARAM_ROI_Y0,     KV_PARAM_ROI_Y1,
    KV_PARAM_TRIGGER_IN_CFG, KV_PARAM_POST_TRIGGER_FRAME,
};

} // namespace

KvToolPresence KvToolCheckPresence(KvCameraHandle camera, uint32_t cameraNumber, uint32_t* answering)
{
    uint8_t block[CL_INFO_WIRE_SIZE] = {};
    *answering = 0;
    if (KvReadWriteEEPROM(camera, 0, block, static_cast<int32_t>(sizeof block)) != KV_SUCCESS ||
        !ClHasInfoSignature(block))
        return KvToolPresence::Silent;
    *answering = ClGetLe32(block + CL_INFO_CAMERA_NUMBER_OFFSET);
    return *answering == cameraNumber ? KvToolPresence::Present : KvToolPresence::OtherCamera;
}

std::vector<KvToolSetting> KvToolStoredSettings(KvCameraHandle camera)
{
    std::vector<KvToolSetting> settings;
    for (uint32_t id : kStoredParameters) {
        uint32_t value = 0, extra = 0;
        if (KvGetParameter(camera, id, &value, &extra) == KV_SUCCESS)
            settings.push_back(KvToolSetting{id, value});
    }
    return settings;
}

bool KvToolFindCamera(const std::vector<KvCameraDescriptor>& cameras, uint32_t cameraNumber, uint32_t* key)
{
    for (const KvCameraDescriptor& camera : cameras) {
        if (camera.cameraNumber == cameraNumber) {
            *key = camera.cameraKey;
            return true;
        }
    }
    return false;
}

KvToolRestore KvToolRestoreCamera(const KvToolOptions& options, KvCameraHandle* camera, uint32_t cameraNumber)
{
    KvToolRestore result;
    const std::vector<KvToolSetting> before = KvToolStoredSettings(*camera);
    KvCloseCamera(*camera);
    *camera = nullptr;
    std::vector<KvCameraDescriptor> cameras;
    if (KvToolDiscover(options, &cameras) != kExitOk) {
        result.error = "discovery fails";
        return result;
    }
    if (!KvToolFindCamera(cameras, cameraNumber, &result.key)) {
        result.error = "discovery does not find camera " + std::to_string(cameraNumber);
        return result;
    }
    KvStatus status = KvOpenCamera(result.key, camera);
    if (status != KV_SUCCESS) {
        *camera = nullptr;
        result.error = "the open fails: " + std::string(KvStatusName(status));
        return result;
    }
    result.opened = true;
    for (const KvToolSetting& setting : before) {
        uint32_t value = 0, extra = 0;
        const bool read = KvGetParameter(*camera, setting.id, &value, &extra) == KV_SUCCESS;
        const char* name = KvParameterName(setting.id);
        if (read && value == setting.value)
            result.restored[name] = value;
        else
            result.notRestored[name] = KvJson{{"was", setting.value}, {"now", read ? KvJson(value) : KvJson(nullptr)}};
    }
    return result;
}
