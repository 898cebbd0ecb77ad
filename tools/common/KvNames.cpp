/*
 * Translates numeric ids to display text and back through constant tables. Parameters, information
 * items and commands use the id directly as the table index, after a range check; status codes are
 * looked up through KvFindStatusText instead. The reverse lookups scan the same tables without
 * regard to case, so both directions agree.
 */
#include "KvNames.h"
#include "KvStatusText.h"

#include <cstring>
#include <strings.h>

namespace {

struct ParameterText {
    const char* name;
    const char* unit;
    bool readOnly;
};

// Row order must follow the parameter ids. If KV_PARAM_COUNT grows without a new row here, the
// last entry holds null pointers, which KvParameterId would pass to strcasecmp.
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

// The array takes its size from its rows, so the compiler won't notice if KV_INFO_CLASS1_FLAG
// moves beyond the last one; add rows in item order together with it.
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

} // namespace

const char* KvStatusName(KvStatus status)
{
    const KvStatusText* s = KvFindStatusText(status);
    return s ? s->name : "unknown status";
}

const char* KvStatusMeaning(KvStatus status)
{
    const KvStatusText* s = KvFindStatusText(status);
    return s ? s->meaning : "unknown status";
}

const char* KvParameterName(uint32_t id)
{
    return id < KV_PARAM_COUNT ? kParameters[id].name : "?";
}

// The name must not be null. "gain" returns 2, the index of its row.
int KvParameterId(const char* name)
{
    for (uint32_t id = 0; id < KV_PARAM_COUNT; ++id)
        if (strcasecmp(name, kParameters[id].name) == 0)
            return static_cast<int>(id);
    return -1;
}

// An unknown id also gives false, so false alone doesn't prove that the parameter exists.
bool KvParameterIsReadOnly(uint32_t id)
{
    return id < KV_PARAM_COUNT && kParameters[id].readOnly;
}

// An empty string means either a parameter without a unit or an unknown id.
const char* KvParameterUnit(uint32_t id)
{
    return id < KV_PARAM_COUNT ? kParameters[id].unit : "";
}

// Items are signed, hence the check against negative values before indexing.
const char* KvInfoItemName(int32_t item)
{
    return item >= 0 && item <= KV_INFO_CLASS1_FLAG ? kInfoItems[item].name : "?";
}

const char* KvInfoItemJsonKey(int32_t item)
{
    return item >= 0 && item <= KV_INFO_CLASS1_FLAG ? kInfoItems[item].jsonKey : "?";
}

// The command value itself is the index, so kCommands must keep the order of the command
// constants.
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
