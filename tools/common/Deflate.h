// A zlib stream (RFC 1950) of deflate data (RFC 1951) for the tools' PNG files: one block with
// the fixed Huffman codes and LZ77 matches, enough to shrink the flat areas of camera frames
// without a compression library in the kit.
#ifndef KV_DEFLATE_H
#define KV_DEFLATE_H

#include <cstdint>
#include <vector>

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data);

#endif
