// A folder of one PNG file per frame, written as OUT.part and renamed to OUT when complete. An
// existing OUT is replaced only when it is an empty folder: a folder with files in it is someone's
// work, and a file of that name is not ours to remove (the export's checks refuse both before any
// work). Each frame's file is created exclusively in the folder the writer made.
#include "SequenceFiles.h"
#include "SequenceWriter.h"

#include "PngWriter.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PngSequenceWriter : public KvSequenceWriter {
public:
    explicit PngSequenceWriter(int level) : m_encoding(level != 0 ? PngEncodingOfLevel(level) : PngEncoding()) {}

    bool Begin(const std::string& output, uint64_t frames, uint32_t width, uint32_t height, const KvSequenceDescription&,
               std::string* error) override
    {
        m_output = output;
        m_folder = KvSequenceTemporaryName(output);
        m_frames = frames;
        m_width = width;
        m_height = height;
        std::string problem = KvToolOutputsProblem(Names(output), false, {});
        if (!problem.empty()) {
            *error = problem;
            return false;
        }
        // An empty OUT.part folder (the checks let nothing else through) is taken as it is.
        std::error_code code;
        if (!fs::create_directory(m_folder, code) && code) {
            *error = "cannot create the folder " + m_folder + ": " + code.message();
            return false;
        }
        m_created = true;
        return true;
    }

    std::vector<KvToolOutputName> Names(const std::string& output) const override
    {
        return {{output, KvToolOutputShape::Folder}, {KvSequenceTemporaryName(output), KvToolOutputShape::Folder}};
    }

    bool WriteFrame(uint64_t index, const uint8_t* pixels, std::string* error) override
    {
        std::string path = FramePath(index);
        std::vector<uint8_t> png;
        std::string reason;
        if (!EncodeGreyPng(pixels, m_width, m_height, &png, &reason, m_encoding)) {
            *error = "cannot write " + path + ": " + reason;
            return false;
        }
        if (!KvToolWriteNewFile(path, png.data(), png.size(), error))
            return false;
        m_bytes += png.size();
        return true;
    }

    // Frames written beyond the first `frames` (by threads ahead of an interruption) go.
    bool Complete(uint64_t frames, std::string*) override
    {
        for (uint64_t index = frames; index < m_frames; ++index)
            KvSequenceRemove(FramePath(index));
        return true;
    }

    bool Publish(std::string* error) override
    {
        std::error_code code;
        if (fs::is_directory(m_output, code))
            fs::remove(m_output, code); // empty, as Begin found it
        return KvSequenceRename(m_folder, m_output, false, error);
    }

    void Discard() override
    {
        if (!m_created)
            return;
        std::error_code code;
        fs::remove_all(m_folder, code);
    }

    std::string TemporaryText() const override { return m_folder; }
    uint64_t BytesWritten() const override { return m_bytes; }

private:
    std::string FramePath(uint64_t index) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(index));
        return (fs::path(m_folder) / name).string();
    }

    std::string m_output, m_folder;
    const PngEncoding m_encoding;
    uint32_t m_width = 0, m_height = 0;
    uint64_t m_frames = 0; // frames the run may write
    std::atomic<uint64_t> m_bytes{0};
    bool m_created = false;
};

} // namespace

std::unique_ptr<KvSequenceWriter> KvMakePngSequenceWriter(int level)
{
    return std::make_unique<PngSequenceWriter>(level);
}
