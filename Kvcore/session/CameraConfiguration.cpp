// The session's side of the configuration file: which fields it holds, and where it lives (the
// system directory, one file per camera number).
#include "CCamera.h"
#include "KvConfigFile.h"
#include "OsPlatform.h"

namespace {

// The path of the camera's file, or false when the system directory is unknown or the path does
// not fit: the file is then neither read nor written.
bool KvConfigurationPath(uint32_t cameraNumber, char path[KV_CONFIG_PATH_SIZE])
{
    char directory[KV_CONFIG_PATH_SIZE];
    if (!OsConfigurationDirectory(directory, sizeof directory))
        return false;
    return KvBuildConfigurationPath(directory, cameraNumber, path);
}

// The twelve fields the file holds, in the file's order.
void KvSessionFields(CCamera& camera, KvStoredFields& fields)
{
    fields[KV_STORED_EXPOSURE] = &camera.m_exposure;
    fields[KV_STORED_PERIOD] = &camera.m_period;
    fields[KV_STORED_GAIN] = &camera.m_gain;
    fields[KV_STORED_RECORD_MODE] = &camera.m_recordMode;
    fields[KV_STORED_SYNC_IN_CFG] = &camera.m_syncInCfg;
    fields[KV_STORED_EXP_MODE] = &camera.m_expMode;
    fields[KV_STORED_PIX_GAIN] = &camera.m_pixGain;
    fields[KV_STORED_ROI_MODE] = &camera.m_roiMode;
    fields[KV_STORED_ROI_Y0] = &camera.m_roiY0;
    fields[KV_STORED_ROI_Y1] = &camera.m_roiY1;
    fields[KV_STORED_TRIGGER_IN_CFG] = &camera.m_triggerInCfg;
    fields[KV_STORED_POST_TRIGGER_FRAME] = &camera.m_postTriggerFrame;
}

} // namespace

int CCamera::LoadConfiguration()
{
    char path[KV_CONFIG_PATH_SIZE];
    if (!KvConfigurationPath(m_desc.cameraNumber, path))
        return 0;
    KvStoredFields fields;
    KvSessionFields(*this, fields);
    return KvReadConfigurationFile(path, fields);
}

int CCamera::SaveConfiguration()
{
    char path[KV_CONFIG_PATH_SIZE];
    if (!KvConfigurationPath(m_desc.cameraNumber, path))
        return 0;
    KvStoredFields fields;
    KvSessionFields(*this, fields);
    return KvWriteConfigurationFile(path, fields);
}
