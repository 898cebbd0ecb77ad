/*
 * Turns register accesses and data blocks into the camera's character frames, two characters per
 * byte, and reads or writes the little-endian fields such blocks carry.
 */
#include "ClProtocol.h"

size_t ClBuildReadFrame(uint8_t reg, uint8_t* out)
{
    out[0] = ClEncodeLow(reg);
    out[1] = ClEncodeHigh(reg, TAG_READ_ADDR);
    return CL_READ_FRAME_SIZE;
}

// Register 116 with value 2 becomes 09 AF 05 21.
size_t ClBuildWriteFrame(uint8_t reg, uint8_t value, uint8_t* out)
{
    out[0] = ClEncodeLow(reg);
    out[1] = ClEncodeHigh(reg, TAG_WRITE_ADDR);
    out[2] = ClEncodeLow(value);
    out[3] = ClEncodeHigh(value, TAG_DATA);
    return CL_WRITE_FRAME_SIZE;
}

// The caller keeps length within CL_BLOCK_MAX_DATA for a standard buffer; 3 data bytes give 8
// characters, and 0 give just the header.
size_t ClBuildBlockFrame(const uint8_t* data, size_t length, uint8_t* out)
{
    out[0] = ClEncodeLow(REG_BLOCK_DATA);
    out[1] = ClEncodeHigh(REG_BLOCK_DATA, TAG_WRITE_ADDR);
    for (size_t i = 0; i < length; ++i) {
        out[2 + 2 * i] = ClEncodeLow(data[i]);
        out[3 + 2 * i] = ClEncodeHigh(data[i], TAG_DATA);
    }
    return 2 + 2 * length;
}

void ClPutLe32(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint16_t ClGetLe16(const uint8_t* in)
{
    return static_cast<uint16_t>(in[0] | (in[1] << 8));
}

uint32_t ClGetLe32(const uint8_t* in)
{
    // Widened before shifting, since a top byte of 0x80 or more would overflow a signed int.
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}

bool ClHasInfoSignature(const uint8_t* block)
{
    static const char kSignature[] = "VINF";
    const uint8_t* text = block + CL_INFO_SIGNATURE_OFFSET;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint8_t>(c - 'a' + 'A');
        if (c != static_cast<uint8_t>(kSignature[i]))
            return false;
    }
    // The terminator is part of the match, so "VINFO" fails; the block needs at least 7 readable
    // bytes.
    return text[4] == 0;
}
