// Reading and checking the correction options of `correct` and `sequence`.
#include "KvToolCorrectionOptions.h"

#include <cstdio>

namespace {

const uint32_t kKnownFlags = KV_CORRECT_OFFSET | KV_CORRECT_GAIN | KV_CORRECT_REPAIR_ROW;

// A number or a list of offset, gain and repair; false for unknown words.
bool ParseFlags(const std::string& text, uint32_t* flags)
{
    if (KvToolParseU32(text, flags))
        return true;
    *flags = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        std::string word = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (word == "offset")
            *flags |= KV_CORRECT_OFFSET;
        else if (word == "gain")
            *flags |= KV_CORRECT_GAIN;
        else if (word == "repair")
            *flags |= KV_CORRECT_REPAIR_ROW;
        else
            return false;
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return true;
}

// "" when the driver can honour the flags, else why not. The gain stage runs only behind the
// offset stage, so gain alone would be dropped silently; unknown bits would be ignored.
std::string FlagsProblem(uint32_t flags)
{
    if ((flags & ~kKnownFlags) != 0)
        return "flags " + std::to_string(flags) +
               " hold bits the correction does not know (offset 1, gain 2, repair 4)";
    if ((flags & KV_CORRECT_GAIN) != 0 && (flags & KV_CORRECT_OFFSET) == 0)
        return "the gain stage runs only together with the offset stage: give offset,gain";
    return "";
}

} // namespace

KvToolSensorSize KvToolSensorOfVariant(int32_t variant)
{
    return variant == 1   ? KvToolSensorSize{1280, 1024}
           : variant == 3 ? KvToolSensorSize{2288, 1728}
                          : KvToolSensorSize{2320, 1728};
}

std::string KvToolReadCorrectionOptions(const KvToolOptions& options, int32_t variant, KvToolCorrection* correction)
{
    const KvToolSensorSize sensor = KvToolSensorOfVariant(variant);
    correction->width = sensor.width;
    correction->height = sensor.height;
    std::string text;
    if (KvToolFlag(options, "window", &text) &&
        std::sscanf(text.c_str(), "%u,%u,%u,%u", &correction->left, &correction->top, &correction->width,
                    &correction->height) != 4)
        return "--window takes LEFT,TOP,WIDTH,HEIGHT";
    if (KvToolFlag(options, "flags", &text) && !ParseFlags(text, &correction->flags))
        return "--flags takes a number or a list of offset, gain and repair";
    if (KvToolFlag(options, "offset-index", &text) && !KvToolParseU32(text, &correction->offsetIndex))
        return "--offset-index takes a number";
    if (KvToolFlag(options, "gain-index", &text) && !KvToolParseU32(text, &correction->gainIndex))
        return "--gain-index takes a number";
    if (KvToolFlag(options, "repair-row", &text) && !KvToolParseU32(text, &correction->repairRow))
        return "--repair-row takes a number";
    if (KvToolFlag(options, "lower-rows-offset", &text) && !KvToolParseI32(text, &correction->lowerRowsOffset))
        return "--lower-rows-offset takes a number";
    correction->allowMissingMaps = KvToolFlag(options, "allow-missing-maps", &text);
    return "";
}

std::string KvToolCheckCorrection(int32_t variant, const KvToolCorrection& c)
{
    std::string problem = FlagsProblem(c.flags);
    if (!problem.empty())
        return problem;
    const KvToolSensorSize sensor = KvToolSensorOfVariant(variant);
    if (c.width == 0 || c.height == 0 || uint64_t{c.left} + c.width > sensor.width ||
        uint64_t{c.top} + c.height > sensor.height) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "the window %u,%u,%u,%u (left, top, width, height) must be non-empty and lie within the "
                      "%ux%u sensor of variant %d",
                      c.left, c.top, c.width, c.height, sensor.width, sensor.height, variant);
        return text;
    }
    return "";
}

uint64_t KvToolRawFrameBytes(int32_t variant, const KvToolCorrection& correction)
{
    uint32_t referenceColumns = variant == 3 ? KV_REFERENCE_COLUMNS : 0;
    return static_cast<uint64_t>(correction.height) * (referenceColumns + correction.width);
}
