// Writes 8-bit greyscale images as PNG files, for the demo and kvtool. The rows are filtered with
// one of PNG's filters, and zlib compresses the filtered rows (linked statically into the Windows
// programs, so the kit ships no compression DLL).
#ifndef KV_PNG_WRITER_H
#define KV_PNG_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

// The rows' PNG filter: the one of None, Sub, Up and Paeth with the smallest sum of magnitudes per
// row (Adaptive), or one for every row.
enum class PngFilter { Adaptive, None, Sub, Up, Paeth };

// What deflate looks for in the filtered rows: repeated strings (its usual way), runs of one byte
// only, or nothing (each byte coded by its frequency alone).
enum class PngMatching { Repeats, Runs, None };

// By default every row takes the Up filter and deflate codes each byte by its frequency alone:
// measured on camera-like frames (docs/performance.md), a sensor's noise leaves deflate few
// repeats to find, and this made files 12 % smaller than the adaptive filters with zlib's level 9
// in a twelfth of the time. A zlib level (1 fastest to 9 smallest, PngEncodingOfLevel) searches
// for repeats with the adaptive filters, for frames with little noise.
struct PngEncoding {
    int level = 1;
    PngFilter filter = PngFilter::Up;
    PngMatching matching = PngMatching::None;
};

// zlib's level 1 to 9 with its search for repeats and the adaptive filters; level 9 writes the files
// kvtool wrote before the default above.
PngEncoding PngEncodingOfLevel(int level);

// The PNG file of width x height pixels, row after row, in *png. False (with a reason in *error)
// for an image too large to compress in one go.
bool EncodeGreyPng(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>* png,
                   std::string* error, const PngEncoding& encoding = PngEncoding());

// Writes width x height pixels, row after row, to path. Returns false (with the system's reason
// in *error) when the file cannot be written.
bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, std::string* error,
                  const PngEncoding& encoding = PngEncoding());

#endif
