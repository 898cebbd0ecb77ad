// kvtool correct: one raw frame file through the driver's correction into a PNG file.
#include "KvTool.h"
#include "KvToolJson.h"

#include "KvCalibrationStore.h"
#include "PngWriter.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct SensorSize {
    uint32_t width, height;
};

// The sensor of each variant (1: class 1; 2 and 3: class 2, variant 3 with reference columns).
SensorSize SensorOfVariant(int32_t variant)
{
    return variant == 1 ? SensorSize{1280, 1024} : variant == 3 ? SensorSize{2288, 1728} : SensorSize{2320, 1728};
}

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

// Warns when the correction would pass the frame through unchanged for want of a calibration
// file or of the map asked for: the driver then uses an empty map and reports success. True when
// the file holds every map the flags ask for.
bool WarnAboutCalibration(uint32_t cameraNumber, int32_t variant, uint32_t flags, uint32_t offsetIndex,
                          uint32_t gainIndex)
{
    if ((flags & KV_CORRECT_OFFSET) == 0)
        return true;
    char path[KV_CALIBRATION_PATH_SIZE] = {};
    if (!MakeCalibrationFilePath(cameraNumber, path)) {
        KvToolWarning("the calibration directory cannot be resolved (a path longer than %d characters): the frame is "
                      "written uncorrected",
                      KV_CALIBRATION_PATH_SIZE - 1);
        return false;
    }
    const char* searched = "the calibration directory is the registry value HKEY_LOCAL_MACHINE\\Software\\ZOR\\Halvex "
                           "CalibrationFileDirectory, else %ZORCOMMON%\\CameraFiles, else the common documents "
                           "folder's ZOR\\CameraFiles, else the system directory";
    if (!CalibrationFileExists(cameraNumber)) {
        KvToolWarning("no calibration file %s (%s): the frame is written uncorrected", path, searched);
        return false;
    }
    CalibrationFileSummary summary{};
    ScanCalibrationFile(cameraNumber, &summary);
    if (summary.valid != 1) {
        KvToolWarning("%s is not a calibration file (no ZOR-CCF signature): the frame is written uncorrected", path);
        return false;
    }
    SensorSize sensor = SensorOfVariant(variant);
    std::vector<uint8_t> scratch(static_cast<size_t>(sensor.width) * sensor.height * 2);
    bool complete = true;
    if (!LoadCalibrationItem(cameraNumber, CCF_RECORD_OFFSET, offsetIndex, sensor.width * sensor.height,
                             scratch.data())) {
        complete = false;
        KvToolWarning("%s holds no offset map %u for this sensor: the driver corrects with an empty offset map", path,
                      offsetIndex);
    }
    if ((flags & KV_CORRECT_GAIN) != 0 &&
        !LoadCalibrationItem(cameraNumber, CCF_RECORD_GAIN, gainIndex, sensor.width * sensor.height * 2,
                             scratch.data())) {
        complete = false;
        KvToolWarning("%s holds no gain map %u for this sensor: the driver corrects with an empty gain map", path,
                      gainIndex);
    }
    return complete;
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
    const SensorSize sensor = SensorOfVariant(variant);
    uint32_t left = 0, top = 0;
    uint32_t width = sensor.width;
    uint32_t height = sensor.height;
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
    std::string problem = FlagsProblem(flags);
    if (!problem.empty())
        return KvToolError(kExitUsage, "%s", problem.c_str());
    if (KvToolFlag(options, "offset-index", &text) && !KvToolParseU32(text, &offsetIndex))
        return KvToolError(kExitUsage, "--offset-index takes a number");
    if (KvToolFlag(options, "gain-index", &text) && !KvToolParseU32(text, &gainIndex))
        return KvToolError(kExitUsage, "--gain-index takes a number");
    if (KvToolFlag(options, "repair-row", &text) && !KvToolParseU32(text, &repairRow))
        return KvToolError(kExitUsage, "--repair-row takes a number");
    if (KvToolFlag(options, "lower-rows-offset", &text) && !KvToolParseI32(text, &lowerRowsOffset))
        return KvToolError(kExitUsage, "--lower-rows-offset takes a number");

    if (width == 0 || height == 0 || uint64_t{left} + width > sensor.width || uint64_t{top} + height > sensor.height)
        return KvToolError(kExitUsage,
                           "the window %u,%u,%u,%u (left, top, width, height) must be non-empty and lie within "
                           "the %ux%u sensor of variant %d",
                           left, top, width, height, sensor.width, sensor.height, variant);
    uint64_t rawSize = static_cast<uint64_t>(height) * (referenceColumns + width);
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

    bool calibrated = WarnAboutCalibration(cameraNumber, variant, flags, offsetIndex, gainIndex);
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
    if (options.json)
        KvToolPrintJson(KvJson{{"output", outPath},
                               {"width", width},
                               {"height", height},
                               {"flags", flags},
                               {"calibrated", calibrated}});
    else
        std::printf("%s %ux%u window (flags %u) into %s\n", calibrated ? "corrected" : "wrote the uncalibrated",
                    width, height, flags, outPath.c_str());
    return kExitOk;
}
