/*
 * Compresses a byte buffer in one greedy pass: at each position it looks up earlier positions with
 * the same three-byte hash, then emits either the longest match found or a single literal. Both go
 * through Symbol into the BitWriter, which appends finished bytes to the output vector. The header
 * must come first and the checksum last, after the bit stream has been flushed to a whole byte.
 */
#include "Deflate.h"

#include <cstddef>

namespace {

constexpr size_t kWindow = 32768; // the largest distance deflate can express
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr int kMaxChain = 64; // candidates tried per position: bounds the time on repetitive data

// Smallest length of each code, with its count of extra bits below. Length 14 falls in code 9
// (base 13), so it is sent as symbol 266 plus one extra bit of value 1.
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Deflate packs bits from the least significant end; Huffman codes go in most significant bit first.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Bits(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1u);
    }
    void Code(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1u);
    }
    // Pads a partial byte with zero bits; at a byte boundary it adds nothing, so calling it again
    // is harmless.
    void Flush()
    {
        if (used_ > 0)
            out_.push_back(current_);
        current_ = 0;
        used_ = 0;
    }

private:
    void Bit(uint32_t bit)
    {
        current_ = static_cast<uint8_t>(current_ | (bit << used_));
        if (++used_ == 8)
            Flush();
    }
    // Borrowed: the vector must outlive the writer.
    std::vector<uint8_t>& out_;
    uint8_t current_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void Symbol(BitWriter& bits, uint32_t symbol)
{
    if (symbol < 144)
        bits.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        bits.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        bits.Code(symbol - 256, 7);
    else
        bits.Code(0xC0 + symbol - 280, 8);
}

// Needs a length of 3 to 258 and a distance of 1 to 32768; smaller values would run the searches
// off the front of the tables. Distance 100 gives code 13 (base 97) and the value 3 in five extra
// bits.
void Match(BitWriter& bits, size_t length, size_t distance)
{
    int code = 28;
    while (kLengthBase[code] > length)
        --code;
    Symbol(bits, 257 + static_cast<uint32_t>(code));
    bits.Bits(static_cast<uint32_t>(length - kLengthBase[code]), kLengthExtra[code]);
    int dcode = 29;
    while (kDistanceBase[dcode] > distance)
        --dcode;
    bits.Code(static_cast<uint32_t>(dcode), 5);
    bits.Bits(static_cast<uint32_t>(distance - kDistanceBase[dcode]), kDistanceExtra[dcode]);
}

// Reads three bytes, so callers check the remaining size first. The product wraps at 32 bits and
// its top 15 bits index head; collisions are harmless because matches are compared byte by byte.
uint32_t Hash(const uint8_t* p)
{
    uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

uint32_t Adler32(const std::vector<uint8_t>& data)
{
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

} // namespace

// Empty input still yields a valid stream: the header, an end-of-block symbol and the checksum 1.
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {0x78, 0x01}; // deflate, 32 KB window, no dictionary
    BitWriter bits(out);
    bits.Bits(1, 1); // the last block
    bits.Bits(1, 2); // fixed Huffman codes

    // head: the latest position of each hash; previous: the position before it with the same hash.
    std::vector<int64_t> head(size_t{1} << kHashBits, -1);
    // A ring indexed by position modulo the window, so memory stays fixed whatever the input size.
    std::vector<int64_t> previous(kWindow, -1);
    const size_t size = data.size();
    size_t pos = 0;
    auto insert = [&](size_t at) {
        if (at + kMinMatch > size)
            return;
        uint32_t h = Hash(&data[at]);
        previous[at % kWindow] = head[h];
        head[h] = static_cast<int64_t>(at);
    };
    while (pos < size) {
        size_t bestLength = 0, bestDistance = 0;
        if (pos + kMinMatch <= size) {
            int64_t candidate = head[Hash(&data[pos])];
            size_t limit = size - pos < kMaxMatch ? size - pos : kMaxMatch;
            for (int chain = 0; chain < kMaxChain && candidate >= 0 && pos - size_t(candidate) <= kWindow; ++chain) {
                size_t from = static_cast<size_t>(candidate);
                size_t length = 0;
                // The match may run past pos into the bytes it is producing: "aaaaaa" becomes one
                // literal and a match of length 5 at distance 1.
                while (length < limit && data[from + length] == data[pos + length])
                    ++length;
                // Candidates come newest first, so a tie keeps the shorter distance, which never
                // needs more extra bits.
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = pos - from;
                    if (length == limit)
                        break;
                }
                int64_t next = previous[from % kWindow];
                if (next >= candidate) // the slot was reused by a newer position: the chain ends
                    break;
                candidate = next;
            }
        }
        if (bestLength >= kMinMatch) {
            Match(bits, bestLength, bestDistance);
            // Positions inside the match are indexed too, so later matches can start there.
            for (size_t i = 0; i < bestLength; ++i)
                insert(pos + i);
            pos += bestLength;
        } else {
            Symbol(bits, data[pos]);
            insert(pos);
            ++pos;
        }
    }
    Symbol(bits, 256); // end of block
    bits.Flush();
    uint32_t adler = Adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(adler >> shift));
    return out;
}
