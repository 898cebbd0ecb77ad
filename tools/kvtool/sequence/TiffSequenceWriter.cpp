// The multi-page TIFF writer. Three files, all 8-bit grey, uncompressed, one strip per frame, the
// pixels of all frames contiguous so that a reader can memory-map the stack:
//   pages:  a classic TIFF of one directory per frame, when the whole file fits in 4 GiB. A 16-byte
//           header (8 bytes and 8 of padding); every frame's pixels back to back from byte 16; the
//           description and software texts; the directories, in frame order.
//   stack:  past 4 GiB, as ImageJ writes a large stack: a classic TIFF of ONE directory, right
//           after the 8-byte header, then the texts, then the pixels of all frames. The
//           description's frame count tells ImageJ and tifffile how many frames follow the first;
//           every offset stays below 4 GiB because only the first frame's is written.
//   big:    BigTIFF of one directory per frame (`--format bigtiff`, any size): the pages layout
//           with 16-byte header and 8-byte offsets, and tifffile's JSON description instead of
//           ImageJ's, which ImageJ would misread in a BigTIFF.
// Each frame has its place from the start, so the correcting threads write their frames
// themselves, in any order. The directories and texts are written last, when the frame count is
// final: a run cut short still completes a valid file of exactly the first frames written, and a
// reader sees a file without any image until the header's first-directory offset is filled in.
// Blocks of zeros are left as holes of the new file (they read back as zeros), so a recording
// that is mostly dark costs the disk only what it holds.
#include "SequenceFiles.h"
#include "SequenceWriter.h"

#include "KvToolJson.h"
#include "OsPlatform.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const uint64_t kClassicFileLimit = uint64_t{1} << 32; // every offset of a file this size fits 32 bits
const uint64_t kPagesPixelsStart = 16;
const uint64_t kStackDirectoryAt = 8;
const size_t kHoleBlock = 4096; // the file system's block: a hole is a whole number of them

enum : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kLong8 = 16 };

enum class Layout { Pages, Stack, Big };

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

const size_t kEntries = 12;

uint64_t DirectorySize(bool big)
{
    return big ? 8 + 20 * kEntries + 8 : 2 + 12 * kEntries + 4;
}

uint64_t RoundUp(uint64_t value, uint64_t step)
{
    return (value + step - 1) / step * step;
}

// A path as a JSON string in ASCII: quotes, backslashes and control characters escaped, every
// other character beyond ASCII as \uXXXX, and '=' as \u003d so that a reader splitting ImageJ's
// key=value lines at '=' finds one. Nothing in a file name can end the line or the text.
std::string QuotedPath(const std::string& path)
{
    std::string text = KvJson(OsSystemTextToUtf8(path)).dump(-1, ' ', true, KvJson::error_handler_t::replace);
    std::string quoted;
    for (char ch : text)
        quoted += ch == '=' ? std::string("\\u003d") : std::string(1, ch);
    return quoted;
}

// ImageJ reads its own keys from the first directory's description and skips the others; tifffile
// reads them all. "images" and "slices" make the frames one stack of N slices, which is also how
// ImageJ finds the frames that follow the only directory of a large stack.
std::string ImageJDescription(uint64_t frames, const KvSequenceDescription& d)
{
    const KvToolCorrection& c = d.correction;
    return "ImageJ=1.11a\nimages=" + std::to_string(frames) + "\nslices=" + std::to_string(frames) +
           "\nloop=false\ncamera=" + std::to_string(d.cameraNumber) + "\nvariant=" + std::to_string(d.variant) +
           "\nflags=" + std::to_string(c.flags) + "\nwindow=" + std::to_string(c.left) + "," + std::to_string(c.top) +
           "," + std::to_string(c.width) + "," + std::to_string(c.height) +
           "\noffset_index=" + std::to_string(c.offsetIndex) + "\ngain_index=" + std::to_string(c.gainIndex) +
           "\nrepair_row=" + std::to_string(c.repairRow) + "\nlower_rows_offset=" + std::to_string(c.lowerRowsOffset) +
           "\nfirst_frame=" + std::to_string(d.firstFrame) + "\nsource=" + QuotedPath(d.source) +
           "\ncalibration=" + QuotedPath(d.calibrationFile) + "\n";
}

// tifffile's own description of a shaped array, which it reads back as one series of this shape
// and whose further keys it returns as the series' metadata; the same keys as ImageJ's.
std::string ShapedDescription(uint64_t frames, uint32_t width, uint32_t height, const KvSequenceDescription& d)
{
    const KvToolCorrection& c = d.correction;
    KvJson description = {
        {"shape", {frames, height, width}},
        {"camera", d.cameraNumber},
        {"variant", d.variant},
        {"flags", c.flags},
        {"window", {c.left, c.top, c.width, c.height}},
        {"offset_index", c.offsetIndex},
        {"gain_index", c.gainIndex},
        {"repair_row", c.repairRow},
        {"lower_rows_offset", c.lowerRowsOffset},
        {"first_frame", d.firstFrame},
        {"source", OsSystemTextToUtf8(d.source)},
        {"calibration", OsSystemTextToUtf8(d.calibrationFile)},
    };
    return description.dump(-1, ' ', true, KvJson::error_handler_t::replace);
}

// True when the block holds only zeros.
bool AllZero(const uint8_t* data, size_t size)
{
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0; });
}

class TiffSequenceWriter : public KvSequenceWriter {
public:
    explicit TiffSequenceWriter(bool big) : m_layout(big ? Layout::Big : Layout::Pages) {}

    bool Begin(const std::string& output, uint64_t frames, uint32_t width, uint32_t height,
               const KvSequenceDescription& description, std::string* error) override
    {
        m_output = output;
        m_width = width;
        m_height = height;
        m_description = description;
        // The frame count is known up front, so the kind of file is too: a run cut short only
        // makes the texts and the directories shorter.
        const uint64_t frameBytes = uint64_t{width} * height;
        const uint64_t texts = TextBytes(frames);
        if (m_layout == Layout::Pages &&
            RoundUp(kPagesPixelsStart + frames * frameBytes + texts, 8) + frames * DirectorySize(false) >
                kClassicFileLimit)
            m_layout = Layout::Stack;
        m_pixelsStart = m_layout == Layout::Stack ? RoundUp(kStackDirectoryAt + DirectorySize(false) + texts, 16)
                                                  : kPagesPixelsStart;
        if (!m_file.Create(KvSequenceTemporaryName(output), description.replace, error))
            return false;
        // The rest of the header comes with the directories, so every byte is written once.
        const uint8_t header[4] = {'I', 'I', m_layout == Layout::Big ? uint8_t{43} : uint8_t{42}, 0};
        return m_file.WriteAt(0, header, sizeof header, error);
    }

    bool WriteFrame(uint64_t index, const uint8_t* pixels, std::string* error) override
    {
        const uint64_t frameBytes = uint64_t{m_width} * m_height;
        return WriteLeavingHoles(m_pixelsStart + index * frameBytes, pixels, static_cast<size_t>(frameBytes), error);
    }

    bool Complete(uint64_t frames, std::string* error) override
    {
        m_frames = frames;
        return m_layout == Layout::Stack ? CompleteStack(error) : CompletePages(error);
    }

    bool Publish(std::string* error) override { return m_file.PublishAs(m_output, error); }

    void Discard() override
    {
        m_file.Abandon();
        KvSequenceRemove(m_file.Path());
    }

    std::string TemporaryText() const override { return m_file.Path(); }
    // The holes are the file's zeros as much as written bytes are.
    uint64_t BytesWritten() const override { return m_file.BytesWritten() + m_holes; }

private:
    std::string Description(uint64_t frames) const
    {
        return m_layout == Layout::Big ? ShapedDescription(frames, m_width, m_height, m_description)
                                       : ImageJDescription(frames, m_description);
    }

    std::string Software() const { return "kvtool " + m_description.kitVersion; }

    // The description and the software text, each ending in its NUL.
    uint64_t TextBytes(uint64_t frames) const { return Description(frames).size() + 1 + Software().size() + 1; }

    std::vector<Entry> Entries(uint64_t stripAt, uint64_t descriptionAt, uint64_t descriptionBytes, uint64_t softwareAt,
                               uint64_t softwareBytes) const
    {
        const uint64_t frameBytes = uint64_t{m_width} * m_height;
        return {
            {254, kLong, 1, 0},                                          // NewSubfileType: a page
            {256, kLong, 1, m_width},                                    // ImageWidth
            {257, kLong, 1, m_height},                                   // ImageLength
            {258, kShort, 1, 8},                                         // BitsPerSample
            {259, kShort, 1, 1},                                         // Compression: none
            {262, kShort, 1, 1},                                         // Photometric: black is zero
            {270, kAscii, descriptionBytes, descriptionAt},              // ImageDescription
            {273, m_layout == Layout::Big ? kLong8 : kLong, 1, stripAt}, // StripOffsets
            {277, kShort, 1, 1},                                         // SamplesPerPixel
            {278, kLong, 1, m_height},                                   // RowsPerStrip: one strip
            {279, kLong, 1, frameBytes},                                 // StripByteCounts
            {305, kAscii, softwareBytes, softwareAt},                    // Software
        };
    }

    // The texts, then one directory per frame after the pixels.
    bool CompletePages(std::string* error)
    {
        const bool big = m_layout == Layout::Big;
        const uint64_t frameBytes = uint64_t{m_width} * m_height;
        const std::string description = Description(m_frames);
        const std::string software = Software();
        const uint64_t descriptionAt = m_pixelsStart + m_frames * frameBytes;
        const uint64_t softwareAt = descriptionAt + description.size() + 1;
        // Directories start on a word boundary, as TIFF asks (8 bytes: BigTIFF's too).
        const uint64_t directoriesAt = RoundUp(softwareAt + software.size() + 1, 8);
        m_end = descriptionAt;
        std::vector<uint8_t> block(description.begin(), description.end());
        block.push_back(0);
        block.insert(block.end(), software.begin(), software.end());
        block.resize(directoriesAt - descriptionAt, 0);

        const uint64_t directorySize = DirectorySize(big);
        for (uint64_t i = 0; i < m_frames; ++i) {
            uint64_t next = i + 1 < m_frames ? directoriesAt + (i + 1) * directorySize : 0;
            PutDirectory(block,
                         Entries(m_pixelsStart + i * frameBytes, descriptionAt, description.size() + 1, softwareAt,
                                 software.size() + 1),
                         next, big);
            if (block.size() >= (1u << 20) && !Flush(&block, error))
                return false;
        }
        return Flush(&block, error) && Finish(m_frames > 0 ? directoriesAt : 0, m_end, error);
    }

    // The only directory and the texts, in the room left for them before the pixels.
    bool CompleteStack(std::string* error)
    {
        const uint64_t frameBytes = uint64_t{m_width} * m_height;
        const std::string description = Description(m_frames);
        const std::string software = Software();
        const uint64_t descriptionAt = kStackDirectoryAt + DirectorySize(false);
        const uint64_t softwareAt = descriptionAt + description.size() + 1;
        std::vector<uint8_t> block;
        PutDirectory(block,
                     Entries(m_pixelsStart, descriptionAt, description.size() + 1, softwareAt, software.size() + 1), 0,
                     false);
        block.insert(block.end(), description.begin(), description.end());
        block.push_back(0);
        block.insert(block.end(), software.begin(), software.end());
        block.resize(m_pixelsStart - kStackDirectoryAt, 0);
        m_end = kStackDirectoryAt;
        return Flush(&block, error) && Finish(kStackDirectoryAt, m_pixelsStart + m_frames * frameBytes, error);
    }

    // Completes the header with the first directory's offset, which makes the file one, and
    // closes the file at its end.
    bool Finish(uint64_t firstDirectory, uint64_t end, std::string* error)
    {
        std::vector<uint8_t> header;
        if (m_layout == Layout::Big) {
            PutLittle(header, 8, 2); // offsets are 8 bytes
            PutLittle(header, 0, 2);
            PutLittle(header, firstDirectory, 8);
        } else {
            PutLittle(header, firstDirectory, 4);
            if (m_layout == Layout::Pages)
                PutLittle(header, 0, 8); // up to the pixels at 16, where BigTIFF's header ends
        }
        if (!m_file.WriteAt(4, header.data(), header.size(), error) || !m_file.CloseAt(end, error))
            return false;
        m_holes = 0; // the closed file's size counts them
        return true;
    }

    // Writes the block gathered so far after those written before.
    bool Flush(std::vector<uint8_t>* block, std::string* error)
    {
        bool ok = m_file.WriteAt(m_end, block->data(), block->size(), error);
        m_end += block->size();
        block->clear();
        return ok;
    }

    // Writes the bytes that are not zeros, in runs; the file is new and each frame's place is
    // written once, so what is skipped reads back as zeros.
    bool WriteLeavingHoles(uint64_t offset, const uint8_t* data, size_t size, std::string* error)
    {
        size_t runStart = 0, runEnd = 0; // the bytes to write, not yet written
        size_t at = 0;
        while (at < size) {
            size_t piece = static_cast<size_t>(
                std::min<uint64_t>(size - at, kHoleBlock - (offset + at) % kHoleBlock)); // up to the block's end
            if (AllZero(data + at, piece)) {
                if (runEnd > runStart && !m_file.WriteAt(offset + runStart, data + runStart, runEnd - runStart, error))
                    return false;
                m_holes += piece;
                runStart = runEnd = at + piece;
            } else {
                runEnd = at + piece;
            }
            at += piece;
        }
        return runEnd == runStart || m_file.WriteAt(offset + runStart, data + runStart, runEnd - runStart, error);
    }

    Layout m_layout;
    std::string m_output;
    uint32_t m_width = 0, m_height = 0;
    uint64_t m_frames = 0;
    uint64_t m_pixelsStart = kPagesPixelsStart;
    uint64_t m_end = 0; // where the next block of the file's texts and directories goes
    std::atomic<uint64_t> m_holes{0};
    KvSequenceDescription m_description;
    KvSequenceFile m_file;
};

} // namespace

std::unique_ptr<KvSequenceWriter> KvMakeTiffSequenceWriter(bool big)
{
    return std::make_unique<TiffSequenceWriter>(big);
}
