// The session's side of the configuration file: which fields it holds, and where it lives (the
// system directory, one file per camera number).
#include "CCamera.h"
#include "KvConfigFile.h"
#include "KvTrace.h"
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
    if (!KvConfigurationPath(m_desc.cameraNumber, path)) {
        KvTraceNote("configuration file of camera %u not read: no system directory, or the path is too long",
                    m_desc.cameraNumber);
        return 0;
    }
    KvStoredFields fields;
    KvSessionFields(*this, fields);
    const int read = KvReadConfigurationFile(path, fields);
    if (read)
        KvTraceNote("configuration file %s read", path);
    else
        KvTraceNote("configuration file %s unreadable (missing, or not a configuration file): the class defaults stay",
                    path);
    return read;
}

int CCamera::SaveConfiguration()
{
    char path[KV_CONFIG_PATH_SIZE];
    if (!KvConfigurationPath(m_desc.cameraNumber, path)) {
        KvTraceNote("configuration file of camera %u not written: no system directory, or the path is too long",
                    m_desc.cameraNumber);
        return 0;
    }
    KvStoredFields fields;
    KvSessionFields(*this, fields);
    const int written = KvWriteConfigurationFile(path, fields);
    if (!written)
        KvTraceNote("configuration file %s not written: it could not be created", path);
    return written;
}
