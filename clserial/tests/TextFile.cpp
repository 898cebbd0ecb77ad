/*
 * Moves whole files to and from strings through C stdio in binary mode, so line endings pass
 * unchanged under Windows too.
 */
#include "TextFile.h"

#include <cstdio>

std::string ReadFileText(const std::string& path)
{
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return text;
}

bool WriteFileText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing comes first, so a short write still releases the file; buffered bytes may fail only
    // at this flush.
    return std::fclose(file) == 0 && written;
}
