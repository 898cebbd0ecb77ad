// Reading and checking the correction options of `correct` and `sequence`.
#include "KvToolCorrectionOptions.h"

#include <cstdint>
#include <cstdio>
#include <utility>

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

// LEFT,TOP,WIDTH,HEIGHT; false when the text is not four numbers so separated.
bool ParseWindow(const std::string& text, KvToolCorrection* c)
{
    return std::sscanf(text.c_str(), "%u,%u,%u,%u", &c->left, &c->top, &c->width, &c->height) == 4;
}

// request[name] as a whole number of 32 bits when present; false when it is present and is not one.
bool WholeMember(const KvJson& request, const char* name, uint32_t* value)
{
    auto found = request.find(name);
    if (found == request.end())
        return true;
    if (!found->is_number_unsigned() || found->get<uint64_t>() > UINT32_MAX)
        return false;
    *value = static_cast<uint32_t>(found->get<uint64_t>());
    return true;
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
    if (KvToolFlag(options, "window", &text) && !ParseWindow(text, correction))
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

std::string KvToolReadCorrectionJson(const KvJson& request, int32_t variant, KvToolCorrection* correction)
{
    if (!request.is_object())
        return "the correction is a JSON object";
    // What the request leaves out is the default, never what an earlier request gave.
    *correction = KvToolCorrection{};
    const KvToolSensorSize sensor = KvToolSensorOfVariant(variant);
    correction->width = sensor.width;
    correction->height = sensor.height;
    auto window = request.find("window");
    if (window != request.end()) {
        bool read = window->is_string() && ParseWindow(window->get_ref<const std::string&>(), correction);
        if (window->is_array() && window->size() == 4) {
            uint32_t* parts[] = {&correction->left, &correction->top, &correction->width, &correction->height};
            read = true;
            for (size_t i = 0; i < 4 && read; ++i) {
                const KvJson& part = (*window)[i];
                read = part.is_number_unsigned() && part.get<uint64_t>() <= UINT32_MAX;
                if (read)
                    *parts[i] = static_cast<uint32_t>(part.get<uint64_t>());
            }
        }
        if (!read)
            return "window is \"LEFT,TOP,WIDTH,HEIGHT\" or [LEFT, TOP, WIDTH, HEIGHT] in whole numbers";
    }
    auto flags = request.find("flags");
    if (flags != request.end()) {
        bool read = flags->is_string() && flags->get_ref<const std::string&>().find('\0') == std::string::npos &&
                    ParseFlags(flags->get_ref<const std::string&>(), &correction->flags);
        if (!read && !WholeMember(request, "flags", &correction->flags))
            return "flags is a number or a text listing offset, gain and repair, such as \"offset,gain\"";
    }
    const std::pair<const char*, uint32_t*> numbers[] = {{"offsetIndex", &correction->offsetIndex},
                                                         {"gainIndex", &correction->gainIndex},
                                                         {"repairRow", &correction->repairRow}};
    for (const auto& number : numbers)
        if (!WholeMember(request, number.first, number.second))
            return std::string(number.first) + " is a whole number of 0 to 4294967295";
    auto lower = request.find("lowerRowsOffset");
    if (lower != request.end()) {
        if (!lower->is_number_integer() || lower->get<int64_t>() < INT32_MIN || lower->get<int64_t>() > INT32_MAX ||
            (lower->is_number_unsigned() && lower->get<uint64_t>() > INT32_MAX))
            return "lowerRowsOffset is a whole number of -2147483648 to 2147483647";
        correction->lowerRowsOffset = static_cast<int32_t>(lower->get<int64_t>());
    }
    auto missing = request.find("allowMissingMaps");
    if (missing != request.end()) {
        if (!missing->is_boolean())
            return "allowMissingMaps is true or false";
        correction->allowMissingMaps = missing->get<bool>();
    }
    return KvToolCheckCorrection(variant, *correction);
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
