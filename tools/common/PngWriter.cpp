#include "PngWriter.h"

#include "Deflate.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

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
    PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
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

} // namespace

bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, std::string* error)
{
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (uint32_t y = 0; y < height; ++y)
        PutFilteredRow(raw, pixels + static_cast<size_t>(y) * width,
                       y > 0 ? pixels + static_cast<size_t>(y - 1) * width : nullptr, width);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0}); // 8-bit greyscale, deflate, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", ZlibCompress(raw));
    PutChunk(png, "IEND", {});

    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        *error = "write failed";
    return ok;
}
