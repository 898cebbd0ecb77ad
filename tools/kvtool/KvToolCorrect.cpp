// kvtool correct: one raw frame file through the driver's correction into a PNG file.
#include "KvTool.h"
#include "KvToolCalibrationPlan.h"
#include "KvToolCorrectionOptions.h"
#include "KvToolJson.h"
#include "KvToolOutputFiles.h"

#include "PngWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

    KvToolCorrection c;
    std::string problem = KvToolReadCorrectionOptions(options, variant, &c);
    if (problem.empty())
        problem = KvToolCheckCorrection(variant, c);
    if (!problem.empty())
        return KvToolError(kExitUsage, "%s", problem.c_str());
    std::string text;
    const bool replace = KvToolFlag(options, "replace", &text);
    problem = KvToolWholeFileProblem(outPath, replace, {rawPath});
    if (!problem.empty())
        return KvToolError(kExitFailure, "%s; nothing was written", problem.c_str());

    uint64_t rawSize = KvToolRawFrameBytes(variant, c);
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
                           rawPath.c_str(), static_cast<unsigned long long>(rawSize), c.height, c.width,
                           variant == 3 ? " pixels after 32 reference bytes" : " pixels");

    // The file is looked at before the correction: the driver reports success whatever it lacks.
    KvToolCalibrationPlan plan = KvToolPlanCalibration(cameraNumber, variant, c, "the frame");
    if (!plan.refusal.empty())
        return KvToolError(kExitFailure, "%s", plan.refusal.c_str());
    for (const std::string& warning : plan.warnings)
        KvToolWarning("%s", warning.c_str());
    const std::string appliedFile = KvToolAppliedFile(plan, c);

    KvImageHandle image = nullptr;
    KvStatus status = KvImageOpen(cameraNumber, variant, &image);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "cannot open the correction: %s", KvToolStatusText(status).c_str());
    std::vector<uint8_t> corrected(static_cast<size_t>(c.width) * c.height);
    status = KvImageCorrectData(image, raw.data(), corrected.data(), c.offsetIndex, c.gainIndex, c.repairRow, c.left,
                                c.top, c.width, c.height, c.flags, c.lowerRowsOffset);
    KvImageClose(image);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "correction failed: %s", KvToolStatusText(status).c_str());

    std::string error;
    std::vector<uint8_t> png;
    if (!EncodeGreyPng(corrected.data(), c.width, c.height, &png, &error))
        return KvToolError(kExitFailure, "cannot write %s: %s", outPath.c_str(), error.c_str());
    if (!KvToolWriteWholeFile(outPath, png.data(), png.size(), replace, &error))
        return KvToolError(kExitFailure, "%s", error.c_str());
    bool offsetStage = (c.flags & KV_CORRECT_OFFSET) != 0;
    if (options.json)
        KvToolPrintJson(
            KvJson{{"output", outPath},
                   {"width", c.width},
                   {"height", c.height},
                   {"flags", c.flags},
                   {"calibrated", plan.calibrated},
                   {"calibrationFile", appliedFile.empty() ? KvJson(nullptr) : KvJson(appliedFile)},
                   {"offsetMap", offsetStage && plan.offsetFound ? KvJson(c.offsetIndex) : KvJson(nullptr)},
                   {"gainMap", offsetStage && (c.flags & KV_CORRECT_GAIN) != 0 && plan.gainFound ? KvJson(c.gainIndex)
                                                                                                 : KvJson(nullptr)},
                   {"applied", KvToolAppliedText(plan, c)},
                   {"warnings", plan.warnings}});
    else
        std::printf("%s %ux%u window (flags %u) into %s: %s\n",
                    offsetStage && plan.unusable.empty() ? "corrected the" : "wrote the uncalibrated", c.width,
                    c.height, c.flags, outPath.c_str(), KvToolAppliedText(plan, c).c_str());
    return kExitOk;
}
