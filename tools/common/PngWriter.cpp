#include "PngWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// One row filtered with a PNG filter (PNG 9.2) into out (width bytes); returns the sum of the
// filtered bytes' magnitudes, by which the adaptive choice picks a row's filter.
uint64_t FilterRow(PngFilter filter, const uint8_t* row, const uint8_t* above, uint32_t width, uint8_t* out)
{
    uint64_t cost = 0;
    for (uint32_t x = 0; x < width; ++x) {
        int left = x > 0 ? row[x - 1] : 0, up = above ? above[x] : 0, upLeft = above && x > 0 ? above[x - 1] : 0;
        int predictor = 0;
        if (filter == PngFilter::Sub)
            predictor = left;
        else if (filter == PngFilter::Up)
            predictor = up;
        else if (filter == PngFilter::Paeth) {
            int p = left + up - upLeft, pa = p > left ? p - left : left - p, pb = p > up ? p - up : up - p,
                pc = p > upLeft ? p - upLeft : upLeft - p;
            predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
        }
        out[x] = static_cast<uint8_t>(row[x] - predictor);
        cost += out[x] < 128 ? out[x] : 256 - out[x];
    }
    return cost;
}

// PNG's filter type byte of each filter.
uint8_t FilterType(PngFilter filter)
{
    switch (filter) {
    case PngFilter::Sub: return 1;
    case PngFilter::Up: return 2;
    case PngFilter::Paeth: return 4;
    default: return 0;
    }
}

// The row's filter type byte and its filtered bytes appended to out. Adaptive: each of None,
// Sub, Up and Paeth is tried and the row with the smallest sum of magnitudes is kept, the usual
// choice that lets deflate find runs and repeats (Average rarely wins on camera frames).
void PutFilteredRow(std::vector<uint8_t>& out, PngFilter filter, const uint8_t* row, const uint8_t* above,
                    uint32_t width, std::vector<uint8_t>& candidate)
{
    const size_t start = out.size();
    out.resize(start + 1 + width);
    uint8_t* filtered = out.data() + start + 1;
    if (filter != PngFilter::Adaptive) {
        out[start] = FilterType(filter);
        FilterRow(filter, row, above, width, filtered);
        return;
    }
    candidate.resize(width);
    uint64_t bestCost = UINT64_MAX;
    for (PngFilter f : {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Paeth}) {
        const uint64_t cost = FilterRow(f, row, above, width, candidate.data());
        if (cost < bestCost) {
            bestCost = cost;
            out[start] = FilterType(f);
            std::memcpy(filtered, candidate.data(), width);
        }
    }
}

// The filtered rows as one zlib stream, as PNG's IDAT data is defined. zlib takes lengths of its
// own integer type: an image beyond that is refused rather than cut short.
bool Compress(const std::vector<uint8_t>& raw, const PngEncoding& encoding, std::vector<uint8_t>* compressed)
{
    if (raw.size() > std::numeric_limits<uInt>::max() / 2)
        return false;
    const int strategy = encoding.matching == PngMatching::Repeats ? Z_DEFAULT_STRATEGY
                         : encoding.matching == PngMatching::Runs  ? Z_RLE
                                                                   : Z_HUFFMAN_ONLY;
    z_stream stream{};
    if (deflateInit2(&stream, encoding.level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        return false;
    compressed->resize(deflateBound(&stream, static_cast<uLong>(raw.size())));
    stream.next_in = const_cast<Bytef*>(raw.data());
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = compressed->data();
    stream.avail_out = static_cast<uInt>(compressed->size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    compressed->resize(stream.total_out);
    deflateEnd(&stream);
    return done;
}

} // namespace

PngEncoding PngEncodingOfLevel(int level)
{
    return {level, PngFilter::Adaptive, PngMatching::Repeats};
}

bool EncodeGreyPng(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>* png,
                   std::string* error, const PngEncoding& encoding)
{
    std::vector<uint8_t> raw, candidate;
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (uint32_t y = 0; y < height; ++y)
        PutFilteredRow(raw, encoding.filter, pixels + static_cast<size_t>(y) * width,
                       y > 0 ? pixels + static_cast<size_t>(y - 1) * width : nullptr, width, candidate);

    *png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit greyscale, deflate, no interlace
    PutChunk(*png, "IHDR", header);
    std::vector<uint8_t> compressed;
    if (!Compress(raw, encoding, &compressed)) {
        *error = "the image is too large to compress";
        return false;
    }
    PutChunk(*png, "IDAT", compressed);
    PutChunk(*png, "IEND", {});
    return true;
}

bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, std::string* error,
                  const PngEncoding& encoding)
{
    std::vector<uint8_t> png;
    if (!EncodeGreyPng(pixels, width, height, &png, error, encoding))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (!ok)
        *error = errno != 0 ? std::strerror(errno) : "the system took fewer bytes than were given";
    // A full disk often shows only when the buffer is written out at the close.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        *error = std::strerror(errno);
    }
    return ok;
}
