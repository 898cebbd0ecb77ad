// One raw frame file through the driver's correction into a PNG file, as data: what kvtool
// correct prints and what kvtool serve's correction job answers both come from here.
#ifndef KV_TOOL_CORRECT_FRAME_H
#define KV_TOOL_CORRECT_FRAME_H

#include "KvTool.h"
#include "KvToolCorrectionOptions.h"

#include <string>
#include <vector>

struct KvToolCorrectRequest {
    uint32_t cameraNumber = 0;
    int32_t variant = 1;
    std::string raw;    // the raw frame file
    std::string output; // the PNG file to write, created new (or over a regular file with replace)
    bool replace = false;
    KvToolCorrection correction;
    // When given, a PNG file to write the frame's pixels into as they were read, through no
    // stage of the correction (the reference columns left out): the view beside the corrected one.
    std::string rawPreview;
};

struct KvToolCorrectResult {
    int code = kExitOk;                // kvtool's exit code
    std::string error;                 // why not, when code is not 0
    std::vector<std::string> warnings; // about the calibration file, when the frame was written
    KvJson summary;                    // what --json prints, when the frame was written
    std::string text;                  // the line kvtool correct prints then
    bool previewWritten = false;
};

KvToolCorrectResult KvToolCorrectFrame(const KvToolCorrectRequest& request);

#endif
