// kvtool correct: one raw frame file through the driver's correction into a PNG file.
#include "KvTool.h"
#include "KvToolCalibrationPlan.h"
#include "KvToolCorrectFrame.h"
#include "KvToolJson.h"
#include "KvToolOutputFiles.h"

#include "PngWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

KvToolCorrectResult Refused(int code, const std::string& error, const std::vector<std::string>& warnings = {})
{
    KvToolCorrectResult result;
    result.code = code;
    result.error = error;
    result.warnings = warnings;
    return result;
}

} // namespace

KvToolCorrectResult KvToolCorrectFrame(const KvToolCorrectRequest& request)
{
    const KvToolCorrection& c = request.correction;
    const int32_t variant = request.variant;
    if (variant < 1 || variant > 3)
        return Refused(kExitUsage, "the sensor variant is 1, 2 or 3, not " + std::to_string(variant));
    std::string problem = KvToolCheckCorrection(variant, c);
    if (!problem.empty())
        return Refused(kExitUsage, problem);
    problem = KvToolWholeFileProblem(request.output, request.replace, {request.raw});
    if (!problem.empty())
        return Refused(kExitFailure, problem + "; nothing was written");

    // The frame is read once: the correction and the raw preview both come from this buffer.
    uint64_t rawSize = KvToolRawFrameBytes(variant, c);
    std::vector<uint8_t> raw(static_cast<size_t>(rawSize));
    FILE* file = std::fopen(request.raw.c_str(), "rb");
    if (file == nullptr)
        return Refused(kExitFailure, "cannot open " + request.raw + ": " + std::strerror(errno));
    size_t got = std::fread(raw.data(), 1, raw.size(), file);
    bool longer = std::fgetc(file) != EOF;
    std::fclose(file);
    if (got != raw.size() || longer)
        return Refused(kExitFailure, request.raw + " does not hold one raw frame of the window: expected " +
                                         std::to_string(rawSize) + " bytes (" + std::to_string(c.height) + " rows of " +
                                         std::to_string(c.width) +
                                         (variant == 3 ? " pixels after 32 reference bytes)" : " pixels)"));

    // The file is looked at before the correction: the driver reports success whatever it lacks.
    KvToolCalibrationPlan plan = KvToolPlanCalibration(request.cameraNumber, variant, c, "the frame");
    if (!plan.refusal.empty())
        return Refused(kExitFailure, plan.refusal);

    KvImageHandle image = nullptr;
    KvStatus status = KvImageOpen(request.cameraNumber, variant, &image);
    if (status != KV_SUCCESS)
        return Refused(kExitFailure, "cannot open the correction: " + KvToolStatusText(status), plan.warnings);
    std::vector<uint8_t> corrected(static_cast<size_t>(c.width) * c.height);
    status = KvImageCorrectData(image, raw.data(), corrected.data(), c.offsetIndex, c.gainIndex, c.repairRow, c.left,
                                c.top, c.width, c.height, c.flags, c.lowerRowsOffset);
    KvImageClose(image);
    if (status != KV_SUCCESS)
        return Refused(kExitFailure, "correction failed: " + KvToolStatusText(status), plan.warnings);

    std::string error;
    std::vector<uint8_t> png;
    if (!EncodeGreyPng(corrected.data(), c.width, c.height, &png, &error))
        return Refused(kExitFailure, "cannot write " + request.output + ": " + error, plan.warnings);
    if (!KvToolWriteWholeFile(request.output, png.data(), png.size(), request.replace, &error))
        return Refused(kExitFailure, error, plan.warnings);

    KvToolCorrectResult result;
    result.warnings = plan.warnings;
    if (!request.rawPreview.empty()) {
        // Each row of the file is its reference columns, then the window's pixels.
        const size_t reference = variant == 3 ? KV_REFERENCE_COLUMNS : 0;
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
        for (size_t row = 0; row < c.height; ++row)
            std::memcpy(&pixels[row * c.width], &raw[row * (reference + c.width) + reference], c.width);
        std::string previewError;
        std::vector<uint8_t> previewPng;
        result.previewWritten =
            EncodeGreyPng(pixels.data(), c.width, c.height, &previewPng, &previewError) &&
            KvToolWriteWholeFile(request.rawPreview, previewPng.data(), previewPng.size(), false, &previewError);
        if (!result.previewWritten)
            result.warnings.push_back("no raw preview: " + previewError);
    }
    bool offsetStage = (c.flags & KV_CORRECT_OFFSET) != 0;
    const std::string appliedFile = KvToolAppliedFile(plan, c);
    result.summary =
        KvJson{{"output", request.output},
               {"width", c.width},
               {"height", c.height},
               {"flags", c.flags},
               {"calibrated", plan.calibrated},
               {"calibrationFile", appliedFile.empty() ? KvJson(nullptr) : KvJson(appliedFile)},
               {"offsetMap", offsetStage && plan.offsetFound ? KvJson(c.offsetIndex) : KvJson(nullptr)},
               {"gainMap", offsetStage && (c.flags & KV_CORRECT_GAIN) != 0 && plan.gainFound ? KvJson(c.gainIndex)
                                                                                             : KvJson(nullptr)},
               {"applied", KvToolAppliedText(plan, c)},
               {"warnings", result.warnings}};
    result.text = std::string(offsetStage && plan.unusable.empty() ? "corrected the" : "wrote the uncalibrated") + " " +
                  std::to_string(c.width) + "x" + std::to_string(c.height) + " window (flags " +
                  std::to_string(c.flags) + ") into " + request.output + ": " + KvToolAppliedText(plan, c);
    return result;
}

int KvToolCorrect(const KvToolOptions& options)
{
    if (options.args.size() < 4)
        return KvToolError(kExitUsage, "usage: kvtool correct CAMERA VARIANT RAW OUT.png [options] (see --help)");
    KvToolCorrectRequest request;
    if (!KvToolParseU32(options.args[0], &request.cameraNumber))
        return KvToolError(kExitUsage, "'%s' is not a camera number", options.args[0].c_str());
    if (!KvToolParseI32(options.args[1], &request.variant) || request.variant < 1 || request.variant > 3)
        return KvToolError(kExitUsage, "the sensor variant is 1, 2 or 3, not '%s'", options.args[1].c_str());
    request.raw = options.args[2];
    request.output = options.args[3];
    std::string text;
    request.replace = KvToolFlag(options, "replace", &text);
    std::string problem = KvToolReadCorrectionOptions(options, request.variant, &request.correction);
    if (!problem.empty())
        return KvToolError(kExitUsage, "%s", problem.c_str());

    KvToolCorrectResult result = KvToolCorrectFrame(request);
    for (const std::string& warning : result.warnings)
        KvToolWarning("%s", warning.c_str());
    if (result.code != kExitOk)
        return KvToolError(result.code, "%s", result.error.c_str());
    if (options.json)
        KvToolPrintJson(result.summary);
    else
        std::printf("%s\n", result.text.c_str());
    return kExitOk;
}
