// The export of a recorded sequence: raw frames from a recording file (frames back to back) or a
// folder of single-frame files, corrected on several threads with one correction handle each, and
// written in frame order as a multi-page TIFF, raw frames with a JSON sidecar, or a folder of PNG
// files. Used by `kvtool sequence` and by anything that runs the same export as a job.
//
// Frames stream: at any time the export holds one raw and one corrected frame per thread beside
// each handle's maps, whatever the recording's length. The output is
// written under a temporary name and gets its own name only when complete.
#ifndef KV_SEQUENCE_EXPORT_H
#define KV_SEQUENCE_EXPORT_H

#include "KvToolCorrectionOptions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class KvSequenceFormat {
    Auto,    // by the output's name: .tif/.tiff a TIFF, .raw raw frames, else a folder of PNG files
    Tiff,    // classic TIFF: one page per frame within 4 GiB, past it ImageJ's one directory and contiguous frames
    BigTiff, // BigTIFF of one page per frame whatever the size, tifffile's JSON description
    Raw,     // frames back to back, and a JSON sidecar OUT.json
    Png,     // a folder of one PNG file per frame
};

// "tiff", "bigtiff", "raw", "png" into *format; false for another word.
bool KvSequenceParseFormat(const std::string& name, KvSequenceFormat* format);
const char* KvSequenceFormatName(KvSequenceFormat format);

struct KvSequenceRequest {
    uint32_t cameraNumber = 0;
    int32_t variant = 2;
    KvToolCorrection correction; // window (0 x 0: the whole sensor of the variant), flags, indices
    std::string input;           // a recording file, or a folder of single-frame files (natural name order)
    std::string output;
    bool replace = false; // an existing regular output (or its OUT.part, or the sidecar) may be replaced
    KvSequenceFormat format = KvSequenceFormat::Auto;
    uint64_t firstFrame = 0;
    int64_t lastFrame = -1; // included; -1: the recording's last frame
    unsigned threads = 0;   // correction threads; 0: the default (2, at most the processors allowed)
    int pngLevel = 0;       // PNG files: zlib's level 1 to 9; 0: the writer's fast default
};

struct KvSequenceProgress {
    uint64_t framesDone = 0;
    uint64_t framesTotal = 0;
    uint64_t bytesWritten = 0;
};

struct KvSequenceCallbacks {
    // As the frames are written, in frame order, on the calling thread; keep it short.
    std::function<void(const KvSequenceProgress&)> progress;
    // What the export says before it starts: the calibration file's state, files of an input
    // folder that were skipped.
    std::function<void(const std::string&)> warning;
};

struct KvSequenceResult {
    int exitCode = 0;     // kvtool's exit codes: 0 done, 1 a file or the driver failed, 2 a request that can never run
    bool started = false; // the checks passed and the output's temporary name was created
    bool interrupted = false; // the cancel flag stopped the run
    uint64_t framesWritten = 0;
    uint64_t framesTotal = 0; // frames the run set out to write
    uint64_t bytesWritten = 0;
    uint32_t width = 0, height = 0;
    unsigned threads = 0;
    KvSequenceFormat format = KvSequenceFormat::Auto; // the format written
    std::string output;                               // the complete output under its own name, "" when there is none
    std::string kept;       // after an interruption: the valid partial output kept under its temporary name
    std::string shortFrame; // a recording's last frame cut short: "frame 7 holds 100 of 1024 bytes"
    uint32_t left = 0, top = 0; // the window's place on the sensor
    std::string calibrationFile; // the file whose maps were applied, "" when none was
    std::vector<std::string> warnings; // what the callbacks were told, in order
    std::string applied; // the maps applied, in words
    bool calibrated = false;
    double seconds = 0;
    std::string error; // why the run failed or was refused, "" when it did not
};

// Runs the export. Checks everything it can before any work (window, range, input, outputs,
// calibration file), then corrects and writes; `cancel` is looked at after every frame.
KvSequenceResult KvSequenceExport(const KvSequenceRequest& request, const KvSequenceCallbacks& callbacks,
                                  const std::atomic<bool>& cancel);

// The export's end as `kvtool sequence --json` prints it (and the local server's export job gives it).
KvJson KvSequenceResultJson(const KvSequenceResult& result, const KvSequenceRequest& request);

#endif
