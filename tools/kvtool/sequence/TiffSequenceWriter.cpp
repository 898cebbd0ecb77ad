// The multi-page TIFF writer. Layout, chosen so that a reader can memory-map the stack:
//   a 16-byte header (classic: 8 bytes and 8 of padding; BigTIFF: 16), whose first-directory
//   offset is filled in last;
//   every frame's pixels, back to back from byte 16, one uncompressed strip per page (each frame
//   has its place, so the correcting threads write their frames themselves, in any order);
//   the description and software texts;
//   one directory per page, in frame order.
// The directories come after the pixels, written when the frame count is final: a run cut short
// still completes a valid file of exactly the first frames written, and a reader sees a file
// without any page until the header is filled in.
#include "SequenceFiles.h"
#include "SequenceWriter.h"

#include <vector>

namespace {

const uint64_t kPixelsStart = 16;
const uint64_t kClassicLimit = 0xFFFFFFFFull;

enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kLong8 = 16 };

struct Entry {
    uint16_t tag, type;
    uint64_t count, value; // a value that fits the entry, else the offset of the values
};

void PutLittle(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A value of one SHORT or LONG sits at the start of the value field in the file's byte order,
// which in little-endian is the same bytes as the field holding it as a whole number.
void PutDirectory(std::vector<uint8_t>& out, const std::vector<Entry>& entries, uint64_t next, bool big)
{
    PutLittle(out, entries.size(), big ? 8 : 2);
    for (const Entry& e : entries) {
        PutLittle(out, e.tag, 2);
        PutLittle(out, e.type, 2);
        PutLittle(out, e.count, big ? 8 : 4);
        PutLittle(out, e.value, big ? 8 : 4);
    }
    PutLittle(out, next, big ? 8 : 4);
}

uint64_t DirectorySize(size_t entries, bool big)
{
    return big ? 8 + 20 * entries + 8 : 2 + 12 * entries + 4;
}

// ImageJ reads its own keys from the first page's description and skips the others; tifffile
// reads them all. "images" and "slices" make the pages one stack of N slices.
std::string DescriptionText(uint64_t frames, const KvSequenceDescription& d)
{
    const KvToolCorrection& c = d.correction;
    std::string calibration = d.calibrationFile;
    for (char& ch : calibration)
        if (ch == '\n' || ch == '\r')
            ch = ' ';
    return "ImageJ=1.11a\nimages=" + std::to_string(frames) + "\nslices=" + std::to_string(frames) +
           "\nloop=false\ncamera=" + std::to_string(d.cameraNumber) + "\nvariant=" + std::to_string(d.variant) +
           "\nflags=" + std::to_string(c.flags) + "\nwindow=" + std::to_string(c.left) + "," + std::to_string(c.top) +
           "," + std::to_string(c.width) + "," + std::to_string(c.height) +
           "\noffset_index=" + std::to_string(c.offsetIndex) + "\ngain_index=" + std::to_string(c.gainIndex) +
           "\nrepair_row=" + std::to_string(c.repairRow) + "\nlower_rows_offset=" + std::to_string(c.lowerRowsOffset) +
           "\ncalibration=" + calibration + "\n";
}

class TiffSequenceWriter : public KvSequenceWriter {
public:
    explicit TiffSequenceWriter(bool big) : m_big(big) {}

    bool Begin(const std::string& output, uint64_t frames, uint32_t width, uint32_t height,
               const KvSequenceDescription& description, std::string* error) override
    {
        m_output = output;
        m_width = width;
        m_height = height;
        m_description = description;
        // The frame count is known up front, so the kind of file is too: the texts take far
        // less than the 64 KiB allowed for them here.
        uint64_t frameBytes = uint64_t{width} * height;
        uint64_t largest = kPixelsStart + frames * (frameBytes + DirectorySize(kEntries, false) + 8) + 65536;
        m_big = m_big || largest > kClassicLimit;
        if (!m_file.Create(KvSequenceTemporaryName(output), description.replace, error))
            return false;
        uint8_t header[kPixelsStart] = {'I', 'I', 42, 0};
        if (m_big) {
            header[2] = 43;
            header[4] = 8; // offsets are 8 bytes
        }
        return m_file.WriteAt(0, header, sizeof header, error);
    }

    bool WriteFrame(uint64_t index, const uint8_t* pixels, std::string* error) override
    {
        const uint64_t frameBytes = uint64_t{m_width} * m_height;
        return m_file.WriteAt(kPixelsStart + index * frameBytes, pixels, static_cast<size_t>(frameBytes), error);
    }

    bool Complete(uint64_t frames, std::string* error) override
    {
        m_frames = frames;
        const uint64_t frameBytes = uint64_t{m_width} * m_height;
        std::string description = DescriptionText(m_frames, m_description);
        std::string software = "kvtool " + m_description.kitVersion;
        uint64_t descriptionAt = kPixelsStart + m_frames * frameBytes;
        uint64_t softwareAt = descriptionAt + description.size() + 1;
        uint64_t directoriesAt = (softwareAt + software.size() + 1 + 7) & ~uint64_t{7};
        m_end = descriptionAt;
        std::vector<uint8_t> block(description.begin(), description.end());
        block.push_back(0);
        block.insert(block.end(), software.begin(), software.end());
        block.resize(directoriesAt - descriptionAt, 0);

        const uint64_t directorySize = DirectorySize(kEntries, m_big);
        for (uint64_t i = 0; i < m_frames; ++i) {
            std::vector<Entry> entries = {
                {254, kLong, 1, 0},                                              // NewSubfileType: a page
                {256, kLong, 1, m_width},                                        // ImageWidth
                {257, kLong, 1, m_height},                                       // ImageLength
                {258, kShort, 1, 8},                                             // BitsPerSample
                {259, kShort, 1, 1},                                             // Compression: none
                {262, kShort, 1, 1},                                             // Photometric: black is zero
                {270, kAscii, description.size() + 1, descriptionAt},            // ImageDescription
                {273, m_big ? kLong8 : kLong, 1, kPixelsStart + i * frameBytes}, // StripOffsets
                {277, kShort, 1, 1},                                             // SamplesPerPixel
                {278, kLong, 1, m_height},                                       // RowsPerStrip: one strip
                {279, kLong, 1, frameBytes},                                     // StripByteCounts
                {305, kAscii, software.size() + 1, softwareAt},                  // Software
            };
            uint64_t next = i + 1 < m_frames ? directoriesAt + (i + 1) * directorySize : 0;
            PutDirectory(block, entries, next, m_big);
            if (block.size() >= (1u << 20) && !Flush(&block, error))
                return false;
        }
        if (!Flush(&block, error))
            return false;
        std::vector<uint8_t> first;
        PutLittle(first, m_frames > 0 ? directoriesAt : 0, m_big ? 8 : 4);
        return m_file.WriteAt(m_big ? 8 : 4, first.data(), first.size(), error) && m_file.CloseAt(m_end, error);
    }

    bool Publish(std::string* error) override { return m_file.PublishAs(m_output, error); }

    void Discard() override
    {
        m_file.Abandon();
        KvSequenceRemove(m_file.Path());
    }

    std::string TemporaryText() const override { return m_file.Path(); }
    uint64_t BytesWritten() const override { return m_file.BytesWritten(); }

private:
    static const size_t kEntries = 12;

    // Writes the directories gathered so far after those written before.
    bool Flush(std::vector<uint8_t>* block, std::string* error)
    {
        bool ok = m_file.WriteAt(m_end, block->data(), block->size(), error);
        m_end += block->size();
        block->clear();
        return ok;
    }

    bool m_big;
    std::string m_output;
    uint32_t m_width = 0, m_height = 0;
    uint64_t m_frames = 0;
    uint64_t m_end = 0; // where the next block of the file's tail goes
    KvSequenceDescription m_description;
    KvSequenceFile m_file;
};

} // namespace

std::unique_ptr<KvSequenceWriter> KvMakeTiffSequenceWriter(bool big)
{
    return std::make_unique<TiffSequenceWriter>(big);
}
