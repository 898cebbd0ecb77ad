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

// One row filtered with each of the filters None, Sub, Up and Paeth (PNG 9.2); the row with the
// smallest sum of magnitudes is kept, the usual choice that lets deflate find runs and repeats.
void PutFilteredRow(std::vector<uint8_t>& out, const uint8_t* row, const uint8_t* above, uint32_t width)
{
    std::vector<uint8_t> best, candidate(width);
    uint64_t bestCost = UINT64_MAX;
    uint8_t bestType = 0;
    for (uint8_t type = 0; type < 5; ++type) {
        if (type == 3)
            continue; // Average rarely wins on camera frames
        uint64_t cost = 0;
        for (uint32_t x = 0; x < width; ++x) {
            int left = x > 0 ? row[x - 1] : 0, up = above ? above[x] : 0, upLeft = above && x > 0 ? above[x - 1] : 0;
            int predictor = 0;
            if (type == 1)
                predictor = left;
            else if (type == 2)
                predictor = up;
            else if (type == 4) {
                int p = left + up - upLeft, pa = p > left ? p - left : left - p, pb = p > up ? p - up : up - p,
                    pc = p > upLeft ? p - upLeft : upLeft - p;
                predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            candidate[x] = static_cast<uint8_t>(row[x] - predictor);
            cost += candidate[x] < 128 ? candidate[x] : 256 - candidate[x];
        }
        if (cost < bestCost) {
            bestCost = cost;
            bestType = type;
            best = candidate;
        }
    }
    out.push_back(bestType);
    out.insert(out.end(), best.begin(), best.end());
}

// The filtered rows as one zlib stream, as PNG's IDAT data is defined. zlib's single call takes
// lengths of its own integer type: an image beyond that is refused rather than cut short.
bool Compress(const std::vector<uint8_t>& raw, std::vector<uint8_t>* compressed)
{
    if (raw.size() > std::numeric_limits<uLong>::max() / 2)
        return false;
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    compressed->resize(size);
    if (compress2(compressed->data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    compressed->resize(size);
    return true;
}

} // namespace

bool EncodeGreyPng(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>* png,
                   std::string* error)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (uint32_t y = 0; y < height; ++y)
        PutFilteredRow(raw, pixels + static_cast<size_t>(y) * width,
                       y > 0 ? pixels + static_cast<size_t>(y - 1) * width : nullptr, width);

    *png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit greyscale, deflate, no interlace
    PutChunk(*png, "IHDR", header);
    std::vector<uint8_t> compressed;
    if (!Compress(raw, &compressed)) {
        *error = "the image is too large to compress";
        return false;
    }
    PutChunk(*png, "IDAT", compressed);
    PutChunk(*png, "IEND", {});
    return true;
}

bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, std::string* error)
{
    std::vector<uint8_t> png;
    if (!EncodeGreyPng(pixels, width, height, &png, error))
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
