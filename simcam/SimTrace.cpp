#include "SimTrace.h"

#include <cstdarg>

SimTrace::~SimTrace()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

bool SimTrace::Open(const std::string& path)
{
    if (file_ != nullptr)
        std::fclose(file_);
    // Appended to: each load of the DLL (discovery, then every camera open) continues the one
    // file, so a trace of one program run shows all of it.
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void SimTrace::Line(const char* format, ...)
{
    if (file_ == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fputc('\n', file_);
    std::fflush(file_);
}

void SimTrace::Bytes(const char* label, const uint8_t* bytes, uint32_t count, uint32_t limit)
{
    if (file_ == nullptr)
        return;
    Line("%s: %s", label, SimHex(bytes, count, limit).c_str());
}

std::string SimHex(const uint8_t* bytes, uint32_t count, uint32_t limit)
{
    std::string text;
    char cell[8];
    uint32_t shown = count < limit ? count : limit;
    for (uint32_t i = 0; i < shown; ++i) {
        std::snprintf(cell, sizeof cell, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += cell;
    }
    if (shown < count)
        text += " ... (" + std::to_string(count) + " bytes)";
    return text;
}
