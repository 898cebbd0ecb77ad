// RowMask as kvtool shows and takes it: row ranges such as "0-99,200-299".
#include "KvTool.h"

#include <cstdio>
#include <cstring>

// Converts between a mask of one byte per row and text of inclusive row ranges. Describing merges
// neighbouring nonzero rows, so a parsed "5,6" comes back as "5-6".
std::string KvToolDescribeRowMask(const uint8_t* mask, uint32_t height)
{
    std::string text;
    for (uint32_t row = 0; row < height;) {
        if (mask[row] == 0) {
            ++row;
            continue;
        }
        uint32_t first = row;
        while (row < height && mask[row] != 0)
            ++row;
        char range[32];
        // row is now one past the run: rows 3 and 4 leave it at 5, giving "3-4".
        std::snprintf(range, sizeof range, first + 1 == row ? "%u" : "%u-%u", first, row - 1);
        text += (text.empty() ? "" : ",") + std::string(range);
    }
    return text.empty() ? "none" : text;
}

bool KvToolParseRowMask(const std::string& text, uint8_t* mask, uint32_t height)
{
    // Empty text therefore succeeds with no row marked; a false return can leave earlier ranges
    // marked.
    std::memset(mask, 0, height);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(',', pos);
        std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t dash = part.find('-');
        uint32_t first = 0, last = 0;
        // Without a dash both calls parse the whole part, so "7" means 7 to 7.
        if (!KvToolParseU32(part.substr(0, dash), &first) ||
            !KvToolParseU32(dash == std::string::npos ? part : part.substr(dash + 1), &last) || first > last ||
            last >= height)
            return false;
        std::memset(mask + first, 1, last - first + 1);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return true;
}
