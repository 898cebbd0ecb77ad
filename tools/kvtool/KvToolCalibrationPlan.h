// What a correction takes from the camera's calibration file, known before the driver runs: the
// driver reports success whatever the file lacks, so `correct` and `sequence` look first and warn
// or refuse alike.
#ifndef KV_TOOL_CALIBRATION_PLAN_H
#define KV_TOOL_CALIBRATION_PLAN_H

#include "KvToolCorrectionOptions.h"

#include <string>
#include <vector>

// Without a usable file the offset stage runs on a zero map and the gain stage does not run, so
// the frame passes unchanged. With a usable file a map item it lacks stays as the open left it,
// all zeros: a missing offset map leaves the offset stage without effect, a missing gain map
// turns the frame black.
struct KvToolCalibrationPlan {
    std::string file;     // the path the driver reads
    std::string unusable; // why no map of the file can be applied, "" when the file is usable
    std::string held;     // the map items the file holds, for messages
    bool offsetFound = false;
    bool gainFound = false;
    std::string refusal;               // why the correction must not run (exit 1), "" when it may
    std::vector<std::string> warnings; // what to say before it runs
    bool calibrated = false;           // every map the flags ask for comes from the file
    int32_t variant = 0;               // the sensor variant planned for
};

// Looks at camera number's calibration file for the correction's flags and indices. `frames`
// names what is corrected in the messages: "the frame", "the frames".
KvToolCalibrationPlan KvToolPlanCalibration(uint32_t cameraNumber, int32_t variant, const KvToolCorrection& correction,
                                            const char* frames);

// The calibration file that a map applied came from, "" when no map came from a file (results
// show "" as null).
std::string KvToolAppliedFile(const KvToolCalibrationPlan& plan, const KvToolCorrection& correction);

// What the correction applied, for the closing message: "offset map 0, gain map 0 of FILE".
std::string KvToolAppliedText(const KvToolCalibrationPlan& plan, const KvToolCorrection& correction);

#endif
