// The writers of a sequence's output. Each writes under a temporary name, and only Publish gives
// the output its own name, so a run that fails or is interrupted never leaves an output that looks
// complete.
#ifndef KV_SEQUENCE_WRITER_H
#define KV_SEQUENCE_WRITER_H

#include "KvToolCorrectionOptions.h"
#include "KvToolOutputFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What an output says about its frames, beside their size.
struct KvSequenceDescription {
    uint32_t cameraNumber = 0;
    int32_t variant = 0;
    KvToolCorrection correction; // window, flags, indices
    std::string calibrationFile; // "" when no map came from a file
    std::string source;          // the recording, as an absolute path
    uint64_t firstFrame = 0;     // the recording's frame that is the output's first
    std::string kitVersion;
    bool replace = false;        // an existing regular output (and its temporary name) may be replaced
};

class KvSequenceWriter {
public:
    virtual ~KvSequenceWriter() = default;
    // Every name the writer makes for `output`, its temporary names included, so that all of them
    // are checked before any work: OUT and OUT.part by default.
    virtual std::vector<KvToolOutputName> Names(const std::string& output) const
    {
        return {{output, KvToolOutputShape::File}, {KvToolPartName(output), KvToolOutputShape::File}};
    }
    // Creates the temporary output for at most `frames` frames of width x height. Refuses, before
    // any frame is corrected, an output that cannot be written or would replace what it must not.
    virtual bool Begin(const std::string& output, uint64_t frames, uint32_t width, uint32_t height,
                       const KvSequenceDescription& description, std::string* error) = 0;
    // Writes frame `index` of the output (width x height bytes): from any thread, in any order.
    virtual bool WriteFrame(uint64_t index, const uint8_t* pixels, std::string* error) = 0;
    // Finishes a valid output of the first `frames` frames and closes it, still under its
    // temporary name; frames written beyond them are dropped.
    virtual bool Complete(uint64_t frames, std::string* error) = 0;
    // Gives the completed output its own name.
    virtual bool Publish(std::string* error) = 0;
    // Removes everything the writer made.
    virtual void Discard() = 0;
    // The temporary names, for a message about what was kept: "out.tif.part".
    virtual std::string TemporaryText() const = 0;
    virtual uint64_t BytesWritten() const = 0;
};

// 8-bit grey TIFF stack: a classic TIFF of one page per frame with ImageJ's description while
// the file fits in 4 GiB, past it one directory and contiguous frames as ImageJ writes a large
// stack; when `big`, BigTIFF of one page per frame with tifffile's JSON description.
std::unique_ptr<KvSequenceWriter> KvMakeTiffSequenceWriter(bool big);
// Frames back to back in OUT, described by the JSON sidecar OUT.json.
std::unique_ptr<KvSequenceWriter> KvMakeRawSequenceWriter();
// A folder OUT of one PNG file per frame, frame_000000.png on; level: zlib's level 1 to 9 (smaller
// files, slower), 0 the PNG writer's fast default.
std::unique_ptr<KvSequenceWriter> KvMakePngSequenceWriter(int level);

#endif
