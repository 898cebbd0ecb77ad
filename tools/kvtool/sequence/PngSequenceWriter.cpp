// A folder of one PNG file per frame, written as OUT.part and renamed to OUT when complete. An
// existing OUT is replaced only when it is an empty folder: a folder with files in it is someone's
// work, and a file of that name is not ours to remove.
#include "SequenceFiles.h"
#include "SequenceWriter.h"

#include "PngWriter.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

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
        std::error_code code;
        if (fs::exists(output, code) && !(fs::is_directory(output, code) && fs::is_empty(output, code))) {
            *error = output + " exists and is not an empty folder: the PNG files go into a folder of their own";
            return false;
        }
        if (fs::exists(m_folder, code)) {
            *error = m_folder + " exists (left by an earlier run?): remove it or choose another output";
            return false;
        }
        if (!fs::create_directory(m_folder, code)) {
            *error = "cannot create the folder " + m_folder + ": " + code.message();
            return false;
        }
        m_created = true;
        return true;
    }

    bool WriteFrame(uint64_t index, const uint8_t* pixels, std::string* error) override
    {
        std::string path = FramePath(index);
        std::string reason;
        if (!WriteGreyPng(path, pixels, m_width, m_height, &reason, m_encoding)) {
            KvSequenceRemove(path);
            *error = "cannot write " + path + ": " + reason;
            return false;
        }
        std::error_code code;
        m_bytes += fs::file_size(path, code);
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
        return KvSequenceRename(m_folder, m_output, error);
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
