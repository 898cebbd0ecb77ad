#include "KvConfigFile.h"

#include "OsPlatform.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char kRootOpen[] = "<Torvik-Configuration>";
const char kRootClose[] = "</Torvik-Configuration>";

// Line reads hold at most 511 characters: a longer line is read as several.
const int kLineSize = 512;

struct ElementTag {
    const char* open;
    const char* close;
};

// In the order of KvStoredSetting, which is the order the lines are written in.
const ElementTag kTags[KV_STORED_COUNT] = {
    {"<Exposure>", "</Exposure>"},
    {"<Period>", "</Period>"},
    {"<Gain>", "</Gain>"},
    {"<RecordMode>", "</RecordMode>"},
    {"<SyncInCfg>", "</SyncInCfg>"},
    {"<ExpMode>", "</ExpMode>"},
    {"<PixGain>", "</PixGain>"},
    {"<ROIMode>", "</ROIMode>"},
    {"<ROI-Y0>", "</ROI-Y0>"},
    {"<ROI-Y1>", "</ROI-Y1>"},
    {"<TriggerInCfg>", "</TriggerInCfg>"},
    {"<PostTriggerFrame>", "</PostTriggerFrame>"},
};

// Reading looks for the tags in this order and takes the first found in a line, so a line with
// two elements stores into the one searched first.
const KvStoredSetting kSearchOrder[KV_STORED_COUNT] = {
    KV_STORED_EXPOSURE,    KV_STORED_PERIOD,   KV_STORED_GAIN,           KV_STORED_RECORD_MODE,
    KV_STORED_SYNC_IN_CFG, KV_STORED_ROI_MODE, KV_STORED_ROI_Y0,         KV_STORED_ROI_Y1,
    KV_STORED_EXP_MODE,    KV_STORED_PIX_GAIN, KV_STORED_TRIGGER_IN_CFG, KV_STORED_POST_TRIGGER_FRAME,
};

} // namespace

bool KvBuildConfigurationPath(const char* directory, uint32_t cameraNumber, char path[KV_CONFIG_PATH_SIZE])
{
    path[0] = '\0';
    if (directory == nullptr)
        return false;
    char name[16]; // ten digits and ".xml"
    std::snprintf(name, sizeof name, "%010u.xml", static_cast<unsigned>(cameraNumber));
    return OsJoinPath(path, KV_CONFIG_PATH_SIZE, directory, name);
}

uint32_t KvParseElementValue(const char* line)
{
    const char* start = std::strchr(line, '>');
    if (start == nullptr)
        return 0;
    char value[kLineSize];
    std::strncpy(value, start + 1, sizeof value - 1);
    value[sizeof value - 1] = '\0';
    if (char* end = std::strrchr(value, '<'))
        *end = '\0';

    const unsigned char* p = reinterpret_cast<const unsigned char*>(value);
    while (std::isspace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!std::isdigit(*p))
        return 0;
    uint32_t magnitude = 0;
    for (; std::isdigit(*p); ++p)
        magnitude = magnitude * 10u + static_cast<uint32_t>(*p - '0');
    return negative ? 0u - magnitude : magnitude;
}

int KvReadConfigurationFile(const char* path, const KvStoredFields& fields)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return 0;
    char line[kLineSize];
    if (std::fgets(line, sizeof line, file) == nullptr || std::strstr(line, kRootOpen) == nullptr) {
        std::fclose(file);
        return 0;
    }
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strstr(line, kRootClose) != nullptr)
            break;
        const uint32_t value = KvParseElementValue(line);
        for (KvStoredSetting setting : kSearchOrder) {
            if (std::strstr(line, kTags[setting].open) != nullptr) {
                *fields[setting] = value;
                break;
            }
        }
    }
    std::fclose(file);
    return 1;
}

int KvWriteConfigurationFile(const char* path, const KvStoredFields& fields)
{
    // Lines end in CR LF on every system, as Windows writes text: a camera's file moves between a
    // Windows and a Linux machine unchanged.
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return 0;
    std::fprintf(file, "%s\r\n", kRootOpen);
    for (int setting = 0; setting < KV_STORED_COUNT; ++setting)
        std::fprintf(file, "  %s%d%s\r\n", kTags[setting].open, static_cast<int>(*fields[setting]),
                     kTags[setting].close);
    std::fprintf(file, "%s\r\n", kRootClose);
    std::fclose(file);
    return 1;
}
