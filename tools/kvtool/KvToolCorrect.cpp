// kvtool correct: one raw frame file through the driver's correction into a PNG file.
#include "KvTool.h"
#include "KvToolJson.h"
#include "KvToolPlatform.h"

#include "KvCalibrationStore.h"
#include "PngWriter.h"

#include <cerrno>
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

// What the correction takes from the camera's calibration file, known before the driver runs:
// the driver reports success whatever the file lacks. Without a usable file the offset stage runs
// on a zero map and the gain stage does not run, so the frame passes unchanged. With a usable file
// a map item it lacks stays as the open left it, all zeros: a missing offset map leaves the offset
// stage without effect, a missing gain map turns the frame black.
struct CalibrationPlan {
    std::string file;     // the path the driver reads
    std::string unusable; // why no map of the file can be applied, "" when the file is usable
    std::string held;     // the map items the file holds, for messages
    bool offsetFound = false;
    bool gainFound = false;
};

// How many items of `type` the file holds: the loader is asked for each index in turn, two bytes
// of it at a time (it copies at most what it is given).
uint32_t CountItems(uint32_t cameraNumber, uint32_t type)
{
    const uint32_t kMostItems = 4096; // far beyond any factory file: a corrupt count stops here
    uint8_t probe[2];
    uint32_t count = 0;
    while (count < kMostItems && LoadCalibrationItem(cameraNumber, type, count, sizeof probe, probe))
        ++count;
    return count;
}

std::string ItemsText(uint32_t count, const char* what)
{
    if (count == 0)
        return std::string("no ") + what + " map";
    if (count == 1)
        return std::string(what) + " map 0";
    return std::string(what) + " maps 0-" + std::to_string(count - 1);
}

CalibrationPlan PlanCalibration(uint32_t cameraNumber, int32_t variant, uint32_t offsetIndex, uint32_t gainIndex)
{
    CalibrationPlan plan;
    char path[KV_CALIBRATION_PATH_SIZE] = {};
    if (!MakeCalibrationFilePath(cameraNumber, path)) {
        plan.unusable = "the calibration file's path would be longer than the driver's " +
                        std::to_string(KV_CALIBRATION_PATH_SIZE - 1) + " characters";
        return plan;
    }
    plan.file = path;
    if (!CalibrationFileExists(cameraNumber)) {
        plan.unusable = "no calibration file " + plan.file + " (" + KvToolCalibrationSearchText() + ")";
        return plan;
    }
    CalibrationFileSummary summary{};
    ScanCalibrationFile(cameraNumber, &summary);
    if (summary.valid != 1) {
        plan.unusable = plan.file + " is not a calibration file (no ZOR-CCF signature)";
        return plan;
    }
    if (summary.recordCount == 0) {
        plan.unusable = plan.file + " holds no records";
        return plan;
    }
    plan.held = ItemsText(CountItems(cameraNumber, CCF_RECORD_OFFSET), "offset") + " and " +
                ItemsText(CountItems(cameraNumber, CCF_RECORD_GAIN), "gain");
    SensorSize sensor = SensorOfVariant(variant);
    std::vector<uint8_t> scratch(static_cast<size_t>(sensor.width) * sensor.height * 2);
    plan.offsetFound = LoadCalibrationItem(cameraNumber, CCF_RECORD_OFFSET, offsetIndex, sensor.width * sensor.height,
                                           scratch.data()) != 0;
    plan.gainFound = LoadCalibrationItem(cameraNumber, CCF_RECORD_GAIN, gainIndex, sensor.width * sensor.height * 2,
                                         scratch.data()) != 0;
    return plan;
}

// The maps the flags ask for that the file lacks, in words ("gain map 5"), "" when none.
std::string MissingMaps(const CalibrationPlan& plan, uint32_t flags, uint32_t offsetIndex, uint32_t gainIndex)
{
    std::string missing;
    if ((flags & KV_CORRECT_OFFSET) != 0 && !plan.offsetFound)
        missing = "offset map " + std::to_string(offsetIndex);
    if ((flags & KV_CORRECT_GAIN) != 0 && !plan.gainFound)
        missing += (missing.empty() ? "" : " and ") + std::string("gain map ") + std::to_string(gainIndex);
    return missing;
}

// What the correction applied, for the closing message: "offset map 0 and gain map 0 of FILE".
std::string AppliedText(const CalibrationPlan& plan, uint32_t flags, uint32_t offsetIndex, uint32_t gainIndex,
                        uint32_t repairRow)
{
    std::string text;
    if ((flags & KV_CORRECT_OFFSET) != 0 && plan.unusable.empty()) {
        text = plan.offsetFound ? "offset map " + std::to_string(offsetIndex)
                                : "an empty offset map (no offset map " + std::to_string(offsetIndex) + ")";
        if ((flags & KV_CORRECT_GAIN) != 0)
            text += plan.gainFound ? ", gain map " + std::to_string(gainIndex)
                                   : ", an empty gain map (no gain map " + std::to_string(gainIndex) + "): zeros";
        text += " of " + plan.file;
    } else if ((flags & KV_CORRECT_OFFSET) != 0) {
        text = "no calibration map applied (see the warning)";
    } else {
        text = "no calibration map asked for";
    }
    if ((flags & KV_CORRECT_REPAIR_ROW) != 0)
        text += "; row " + std::to_string(repairRow) + " repaired";
    return text;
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
        return KvToolError(kExitFailure, "cannot open %s: %s", rawPath.c_str(), std::strerror(errno));
    size_t got = std::fread(raw.data(), 1, raw.size(), file);
    bool longer = std::fgetc(file) != EOF;
    std::fclose(file);
    if (got != raw.size() || longer)
        return KvToolError(kExitFailure,
                           "%s does not hold one raw frame of the window: expected %llu bytes (%u rows of %u%s)",
                           rawPath.c_str(), static_cast<unsigned long long>(rawSize), height, width,
                           referenceColumns ? " pixels after 32 reference bytes" : " pixels");

    // The file is looked at before the correction: the driver reports success whatever it lacks.
    bool offsetStage = (flags & KV_CORRECT_OFFSET) != 0;
    CalibrationPlan plan =
        offsetStage ? PlanCalibration(cameraNumber, variant, offsetIndex, gainIndex) : CalibrationPlan{};
    std::string missing = offsetStage && plan.unusable.empty() ? MissingMaps(plan, flags, offsetIndex, gainIndex) : "";
    if (!missing.empty() && !KvToolFlag(options, "allow-missing-maps", &text))
        return KvToolError(kExitFailure,
                           "%s holds no %s (it holds %s): the driver would correct with an empty map in its place, "
                           "which %s; nothing was written. --allow-missing-maps corrects with what the file holds, "
                           "as the driver does",
                           plan.file.c_str(), missing.c_str(), plan.held.c_str(),
                           (flags & KV_CORRECT_GAIN) != 0 && !plan.gainFound ? "turns the frame black"
                                                                             : "leaves the offset uncorrected");
    if (!missing.empty())
        KvToolWarning("%s holds no %s (it holds %s): the driver corrects with an empty map in its place",
                      plan.file.c_str(), missing.c_str(), plan.held.c_str());
    if (offsetStage && !plan.unusable.empty())
        KvToolWarning("%s: the frame is written uncorrected", plan.unusable.c_str());
    bool calibrated = offsetStage && plan.unusable.empty() && missing.empty();

    KvImageHandle image = nullptr;
    KvStatus status = KvImageOpen(cameraNumber, variant, &image);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "cannot open the correction: %s", KvToolStatusText(status).c_str());
    std::vector<uint8_t> corrected(static_cast<size_t>(width) * height);
    status = KvImageCorrectData(image, raw.data(), corrected.data(), offsetIndex, gainIndex, repairRow, left, top,
                                width, height, flags, lowerRowsOffset);
    KvImageClose(image);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "correction failed: %s", KvToolStatusText(status).c_str());

    std::string error;
    if (!WriteGreyPng(outPath, corrected.data(), width, height, &error))
        return KvToolError(kExitFailure, "cannot write %s: %s", outPath.c_str(), error.c_str());
    if (options.json)
        KvToolPrintJson(
            KvJson{{"output", outPath},
                   {"width", width},
                   {"height", height},
                   {"flags", flags},
                   {"calibrated", calibrated},
                   {"calibrationFile", plan.file},
                   {"offsetMap", offsetStage && plan.offsetFound ? KvJson(offsetIndex) : KvJson(nullptr)},
                   {"gainMap", offsetStage && (flags & KV_CORRECT_GAIN) != 0 && plan.gainFound ? KvJson(gainIndex)
                                                                                               : KvJson(nullptr)},
                   {"applied", AppliedText(plan, flags, offsetIndex, gainIndex, repairRow)}});
    else
        std::printf("%s %ux%u window (flags %u) into %s: %s\n",
                    offsetStage && plan.unusable.empty() ? "corrected the" : "wrote the uncalibrated", width, height,
                    flags, outPath.c_str(), AppliedText(plan, flags, offsetIndex, gainIndex, repairRow).c_str());
    return kExitOk;
}
