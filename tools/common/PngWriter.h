// Writes 8-bit greyscale images as PNG files, for the demo and kvtool. The image data goes into
// stored (uncompressed) deflate blocks: no compression library is needed, and any viewer reads it.
#ifndef KV_PNG_WRITER_H
#define KV_PNG_WRITER_H

#include <cstdint>
#include <string>

// Writes width x height pixels, row after row, to path. Returns false (with a reason in *error)
// when the file cannot be written.
bool WriteGreyPng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height, std::string* error);

#endif
