// Looking at the calibration file before a correction: which maps it holds, warnings, refusals.
#include "KvToolCalibrationPlan.h"
#include "KvToolPlatform.h"

#include "KvCalibrationStore.h"

namespace {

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

void LookAtFile(uint32_t cameraNumber, int32_t variant, const KvToolCorrection& correction, KvToolCalibrationPlan* plan)
{
    char path[KV_CALIBRATION_PATH_SIZE] = {};
    if (!MakeCalibrationFilePath(cameraNumber, path)) {
        plan->unusable = "the calibration file's path would be longer than the driver's " +
                         std::to_string(KV_CALIBRATION_PATH_SIZE - 1) + " characters";
        return;
    }
    plan->file = path;
    if (!CalibrationFileExists(cameraNumber)) {
        plan->unusable = "no calibration file " + plan->file + " (" + KvToolCalibrationSearchText() + ")";
        return;
    }
    CalibrationFileSummary summary{};
    ScanCalibrationFile(cameraNumber, &summary);
    if (summary.valid != 1) {
        plan->unusable = plan->file + " is not a calibration file (no ZOR-CCF signature)";
        return;
    }
    if (summary.recordCount == 0) {
        plan->unusable = plan->file + " holds no records";
        return;
    }
    plan->held = ItemsText(CountItems(cameraNumber, CCF_RECORD_OFFSET), "offset") + " and " +
                 ItemsText(CountItems(cameraNumber, CCF_RECORD_GAIN), "gain");
    KvToolSensorSize sensor = KvToolSensorOfVariant(variant);
    std::vector<uint8_t> scratch(static_cast<size_t>(sensor.width) * sensor.height * 2);
    plan->offsetFound = LoadCalibrationItem(cameraNumber, CCF_RECORD_OFFSET, correction.offsetIndex,
                                            sensor.width * sensor.height, scratch.data()) != 0;
    plan->gainFound = LoadCalibrationItem(cameraNumber, CCF_RECORD_GAIN, correction.gainIndex,
                                          sensor.width * sensor.height * 2, scratch.data()) != 0;
}

// The maps the flags ask for that the file lacks, in words ("gain map 5"), "" when none.
std::string MissingMaps(const KvToolCalibrationPlan& plan, const KvToolCorrection& correction)
{
    std::string missing;
    if ((correction.flags & KV_CORRECT_OFFSET) != 0 && !plan.offsetFound)
        missing = "offset map " + std::to_string(correction.offsetIndex);
    if ((correction.flags & KV_CORRECT_GAIN) != 0 && !plan.gainFound)
        missing += (missing.empty() ? "" : " and ") + std::string("gain map ") + std::to_string(correction.gainIndex);
    return missing;
}

} // namespace

KvToolCalibrationPlan KvToolPlanCalibration(uint32_t cameraNumber, int32_t variant, const KvToolCorrection& correction,
                                            const char* frames)
{
    KvToolCalibrationPlan plan;
    plan.variant = variant;
    // Without the offset stage no map is read at all.
    if ((correction.flags & KV_CORRECT_OFFSET) == 0)
        return plan;
    LookAtFile(cameraNumber, variant, correction, &plan);
    if (!plan.unusable.empty()) {
        plan.warnings.push_back(plan.unusable + ": " + frames + (std::string(frames) == "the frame" ? " is" : " are") +
                                " written uncorrected");
        return plan;
    }
    std::string missing = MissingMaps(plan, correction);
    if (missing.empty()) {
        plan.calibrated = true;
        return plan;
    }
    std::string lacks = plan.file + " holds no " + missing + " (it holds " + plan.held + ")";
    if (correction.allowMissingMaps) {
        plan.warnings.push_back(lacks + ": the driver corrects with an empty map in its place");
        return plan;
    }
    bool black = (correction.flags & KV_CORRECT_GAIN) != 0 && !plan.gainFound;
    plan.refusal = lacks + ": the driver would correct with an empty map in its place, which " +
                   (black ? std::string("turns ") + frames + " black" : std::string("leaves the offset uncorrected")) +
                   "; nothing was written. --allow-missing-maps corrects with what the file holds, as the driver does";
    return plan;
}

std::string KvToolAppliedFile(const KvToolCalibrationPlan& plan, const KvToolCorrection& correction)
{
    const bool offsetStage = (correction.flags & KV_CORRECT_OFFSET) != 0;
    const bool gainStage = offsetStage && (correction.flags & KV_CORRECT_GAIN) != 0;
    const bool mapFromFile = (offsetStage && plan.offsetFound) || (gainStage && plan.gainFound);
    return plan.unusable.empty() && mapFromFile ? plan.file : "";
}

std::string KvToolAppliedText(const KvToolCalibrationPlan& plan, const KvToolCorrection& correction)
{
    std::string text;
    uint32_t flags = correction.flags;
    if ((flags & KV_CORRECT_OFFSET) != 0 && plan.unusable.empty()) {
        text = plan.offsetFound ? "offset map " + std::to_string(correction.offsetIndex)
                                : "an empty offset map (no offset map " + std::to_string(correction.offsetIndex) + ")";
        if ((flags & KV_CORRECT_GAIN) != 0)
            text += plan.gainFound
                        ? ", gain map " + std::to_string(correction.gainIndex)
                        : ", an empty gain map (no gain map " + std::to_string(correction.gainIndex) + "): zeros";
        text += " of " + plan.file;
    } else if ((flags & KV_CORRECT_OFFSET) != 0) {
        text = "no calibration map applied (see the warning)";
    } else {
        text = "no calibration map asked for";
    }
    // The row stage runs on the sensors of class 2 only (variants 2 and 3), and only for a row
    // with two rows above and below it in the window: any other row is left as it came.
    if ((flags & KV_CORRECT_REPAIR_ROW) != 0) {
        const uint32_t row = correction.repairRow;
        if (plan.variant == 1)
            text += "; no row repaired (variant 1 has no row repair)";
        else if (row < 2 || correction.height < 5 || row > correction.height - 3)
            text += "; no row repaired (the repair row " + std::to_string(row) + " is not between 2 and " +
                    std::to_string(correction.height < 3 ? 0 : correction.height - 3) + ": give --repair-row N)";
        else
            text += "; row " + std::to_string(row) + " repaired";
    }
    return text;
}
