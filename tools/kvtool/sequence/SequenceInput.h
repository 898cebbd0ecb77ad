// The raw frames of a recording: one file of frames back to back, or a folder of single-frame
// files taken in natural name order (img_2 before img_10). Frames are read one at a time, by
// index, from any thread.
#ifndef KV_SEQUENCE_INPUT_H
#define KV_SEQUENCE_INPUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class KvSequenceInput {
public:
    KvSequenceInput() = default;
    KvSequenceInput(const KvSequenceInput&) = delete;
    KvSequenceInput& operator=(const KvSequenceInput&) = delete;
    ~KvSequenceInput();

    // Opens the recording for frames of frameBytes bytes. A folder's files that do not hold one
    // frame each (notes.txt beside the frames) are skipped, and named in Note().
    bool Open(const std::string& path, uint64_t frameBytes, std::string* error);
    // What the reading leaves out, in words; "" when nothing.
    const std::string& Note() const { return m_note; }
    // A folder's frame files in frame order; empty for a recording file.
    const std::vector<std::string>& Files() const { return m_files; }
    uint64_t WholeFrames() const { return m_wholeFrames; }
    // The bytes of a last frame cut short (a recording file whose size is not a whole number of
    // frames), 0 when there is none.
    uint64_t ShortBytes() const { return m_shortBytes; }
    // Reads frame `index` (below WholeFrames) into buffer (frameBytes bytes).
    bool Read(uint64_t index, uint8_t* buffer, std::string* error);

private:
    std::string m_path;
    uint64_t m_frameBytes = 0;
    uint64_t m_wholeFrames = 0;
    uint64_t m_shortBytes = 0;
    std::vector<std::string> m_files; // a folder's frame files in natural order; empty for a recording file
    std::string m_note;
    std::FILE* m_recording = nullptr; // read at offsets, by several threads at once
};

#endif
