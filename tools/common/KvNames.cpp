#include "KvNames.h"

#include <cstring>
#include <strings.h>

namespace {

struct StatusText {
    KvStatus status;
    const char* name;
    const char* meaning;
};

const StatusText kStatuses[] = {
    {KV_SUCCESS, "KV_SUCCESS", "the operation was carried out"},
    {KV_ERROR_DEVICE, "KV_ERROR_DEVICE", "the camera's serial port cannot be used, or a transfer failed"},
    {KV_ERROR_INVALID_ARG, "KV_ERROR_INVALID_ARG", "an argument is missing or outside what the call allows"},
    {KV_ERROR_NOT_FOUND, "KV_ERROR_NOT_FOUND", "no camera of the last discovery has this key"},
    {KV_ERROR_INVALID_HANDLE, "KV_ERROR_INVALID_HANDLE", "the handle is null"},
    {KV_ERROR_INVALID_ID, "KV_ERROR_INVALID_ID", "unknown or read-only parameter, item or command"},
    {KV_ERROR_INVALID_VALUE, "KV_ERROR_INVALID_VALUE", "the value is rejected"},
    {KV_ERROR_NOT_AVAILABLE, "KV_ERROR_NOT_AVAILABLE", "not available for this camera or its present settings"},
    {KV_ERROR_NO_BUFFER, "KV_ERROR_NO_BUFFER", "the correction map does not exist"},
    {KV_ERROR_BUFFER_TOO_SMALL, "KV_ERROR_BUFFER_TOO_SMALL", "the buffer is smaller than the map"},
    {KV_ERROR_NO_MEMORY, "KV_ERROR_NO_MEMORY", "out of memory"},
};

struct ParameterText {
    const char* name;
    const char* unit;
    bool readOnly;
};

const ParameterText kParameters[KV_PARAM_COUNT] = {
    {"Exposure", "us", false},   {"Period", "us", false},
    {"Gain", "step", false},     {"RecordMode", "", false},
    {"SyncInCfg", "", false},    {"ROI-Y0", "row", false},
    {"ROI-Y1", "row", false},    {"ROIMode", "", false},
    {"RowMask", "rows", false},  {"ExpMode", "", false},
    {"PixGain", "", false},      {"OverlapRow", "rows", true},
    {"ModeIndex", "", true},     {"ModeGroup", "", true},
    {"TriggerInCfg", "", false}, {"PostTriggerFrame", "frames", false},
};

// Information items as text output shows them, and as JSON keys (the descriptor's field names
// where an item repeats a field, so `enum` and `info` agree).
struct InfoItemText {
    const char* name;
    const char* jsonKey;
};

const InfoItemText kInfoItems[] = {
    {"camera-key", "cameraKey"},
    {"sensor-class", "sensorClass"},
    {"model-code", "modelCode"},
    {"camera-number", "cameraNumber"},
    {"config-code", "configCode"},
    {"grabber-tag", "grabberTag"},
    {"width", "width"},
    {"height", "height"},
    {"firmware-version", "firmwareVersion"},
    {"calibration-file", "calibrationFile"},
    {"row-mask-support", "rowMaskSupport"},
    {"sensor-variant", "sensorVariant"},
    {"reserved", "reserved"},
    {"reference-columns", "referenceColumns"},
    {"class1-flag", "class1Flag"},
};

const char* const kCommands[] = {"start", "stop", "trigger", "reset"};

const StatusText* FindStatus(KvStatus status)
{
    for (const StatusText& s : kStatuses)
        if (s.status == status)
            return &s;
    return nullptr;
}

} // namespace

const char* KvStatusName(KvStatus status)
{
    const StatusText* s = FindStatus(status);
    return s ? s->name : "unknown status";
}

const char* KvStatusMeaning(KvStatus status)
{
    const StatusText* s = FindStatus(status);
    return s ? s->meaning : "unknown status";
}

const char* KvParameterName(uint32_t id)
{
    return id < KV_PARAM_COUNT ? kParameters[id].name : "?";
}

int KvParameterId(const char* name)
{
    for (uint32_t id = 0; id < KV_PARAM_COUNT; ++id)
        if (strcasecmp(name, kParameters[id].name) == 0)
            return static_cast<int>(id);
    return -1;
}

bool KvParameterIsReadOnly(uint32_t id)
{
    return id < KV_PARAM_COUNT && kParameters[id].readOnly;
}

const char* KvParameterUnit(uint32_t id)
{
    return id < KV_PARAM_COUNT ? kParameters[id].unit : "";
}

const char* KvInfoItemName(int32_t item)
{
    return item >= 0 && item <= KV_INFO_CLASS1_FLAG ? kInfoItems[item].name : "?";
}

const char* KvInfoItemJsonKey(int32_t item)
{
    return item >= 0 && item <= KV_INFO_CLASS1_FLAG ? kInfoItems[item].jsonKey : "?";
}

const char* KvCommandName(int32_t command)
{
    return command >= KV_CMD_START && command <= KV_CMD_RESET ? kCommands[command] : "?";
}

int KvCommandId(const char* name)
{
    for (int id = KV_CMD_START; id <= KV_CMD_RESET; ++id)
        if (strcasecmp(name, kCommands[id]) == 0)
            return id;
    return -1;
}
