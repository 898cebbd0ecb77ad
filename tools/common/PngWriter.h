// Writes 8-bit greyscale images as PNG files, for the demo and kvtool. Each row gets the PNG filter
// that suits it best, and zlib compresses the filtered rows (linked statically into the Windows
// programs, so the kit ships no compression DLL).
#ifndef KV_PNG_WRITER_H
#define KV_PNG_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

// The PNG file of width x height pixels, row after row, in *png. False (with a reason in *error)
// for an image too large to compress in one go.
bool EncodeGreyPng(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>* png,
                   std::string* error);

// Writes width x height pixels, row after row, to path. Returns false (with the system's reason
// in *error) when the file cannot be written.
bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, std::string* error);

#endif
