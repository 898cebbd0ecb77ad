// kvtool correct: one raw frame file through the driver's correction into a PNG file.
#include "KvTool.h"

#include "PngWriter.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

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

} // namespace

int KvToolCorrect(const KvToolOptions& options)
{
    if (options.args.size() < 4)
        return KvToolError(kExitUsage, "usage: kvtool correct CAMERA VARIANT RAW OUT.png [options] (see --help)");
    uint32_t cameraNumber = 0;
    int32_t variant = 0;
    if (!KvToolParseU32(options.args[0], &cameraNumber))
        return KvToolError(kExitUsage, "'%s' is not a camera number", options.args[0].c_str());
    if (!KvToolParseI32(options.args[1], &variant) || variant < 1 || variant > 3)
        return KvToolError(kExitUsage, "the sensor variant is 1, 2 or 3, not '%s'", options.args[1].c_str());
    const std::string& rawPath = options.args[2];
    const std::string& outPath = options.args[3];

    // The whole sensor of the variant unless a window is given.
    uint32_t left = 0, top = 0;
    uint32_t width = variant == 1 ? 1280 : variant == 3 ? 2288 : 2320;
    uint32_t height = variant == 1 ? 1024 : 1728;
    uint32_t referenceColumns = variant == 3 ? KV_REFERENCE_COLUMNS : 0;
    uint32_t flags = KV_CORRECT_OFFSET | KV_CORRECT_GAIN;
    uint32_t offsetIndex = 0, gainIndex = 0, repairRow = 0;
    int32_t lowerRowsOffset = 0;

    std::string text;
    if (KvToolFlag(options, "window", &text) &&
        std::sscanf(text.c_str(), "%u,%u,%u,%u", &left, &top, &width, &height) != 4)
        return KvToolError(kExitUsage, "--window takes LEFT,TOP,WIDTH,HEIGHT");
    if (KvToolFlag(options, "flags", &text) && !ParseFlags(text, &flags))
        return KvToolError(kExitUsage, "--flags takes a number or a list of offset, gain and repair");
    if (KvToolFlag(options, "offset-index", &text) && !KvToolParseU32(text, &offsetIndex))
        return KvToolError(kExitUsage, "--offset-index takes a number");
    if (KvToolFlag(options, "gain-index", &text) && !KvToolParseU32(text, &gainIndex))
        return KvToolError(kExitUsage, "--gain-index takes a number");
    if (KvToolFlag(options, "repair-row", &text) && !KvToolParseU32(text, &repairRow))
        return KvToolError(kExitUsage, "--repair-row takes a number");
    if (KvToolFlag(options, "lower-rows-offset", &text) && !KvToolParseI32(text, &lowerRowsOffset))
        return KvToolError(kExitUsage, "--lower-rows-offset takes a number");

    uint64_t rawSize = static_cast<uint64_t>(height) * (referenceColumns + width);
    if (width == 0 || height == 0 || rawSize > (1u << 30))
        return KvToolError(kExitUsage, "the window %ux%u is empty or too large", width, height);
    std::vector<uint8_t> raw(static_cast<size_t>(rawSize));
    FILE* file = std::fopen(rawPath.c_str(), "rb");
    if (file == nullptr)
        return KvToolError(kExitFailure, "cannot open %s", rawPath.c_str());
    size_t got = std::fread(raw.data(), 1, raw.size(), file);
    bool longer = std::fgetc(file) != EOF;
    std::fclose(file);
    if (got != raw.size() || longer)
        return KvToolError(kExitFailure,
                           "%s does not hold one raw frame of the window: expected %llu bytes (%u rows of %u%s)",
                           rawPath.c_str(), static_cast<unsigned long long>(rawSize), height, width,
                           referenceColumns ? " pixels after 32 reference bytes" : " pixels");

    KvImageHandle image = nullptr;
    KvStatus status = KvImageOpen(cameraNumber, variant, &image);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "cannot open the correction: %s", KvToolStatusText(status).c_str());
    std::vector<uint8_t> corrected(static_cast<size_t>(width) * height);
    status = KvImageCorrectData(image, raw.data(), corrected.data(), offsetIndex, gainIndex, repairRow, left, top, width,
                                height, flags, lowerRowsOffset);
    KvImageClose(image);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "correction failed: %s", KvToolStatusText(status).c_str());

    std::string error;
    if (!WriteGreyPng(outPath, corrected.data(), width, height, &error))
        return KvToolError(kExitFailure, "cannot write %s: %s", outPath.c_str(), error.c_str());
    std::printf("corrected %ux%u window (flags %u) into %s\n", width, height, flags, outPath.c_str());
    return kExitOk;
}
