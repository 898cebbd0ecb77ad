// Any text as a camera's configuration file: the reader takes what it can and never reads or
// writes outside its line buffers; whatever it took is written back and read again unchanged.
#include "KvConfigFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string ScratchPath(const char* what)
{
    return "/tmp/kv-fuzz-config-" + std::to_string(getpid()) + "-" + what + ".xml";
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fwrite(data, 1, size, file);
    return std::fclose(file) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = ScratchPath("input");
    static const std::string output = ScratchPath("output");
    if (!WriteBytes(input, data, size))
        return 0;

    uint32_t values[KV_STORED_COUNT];
    KvStoredFields fields;
    for (int i = 0; i < KV_STORED_COUNT; ++i) {
        values[i] = 0xA5A5A5A5u;
        fields[i] = &values[i];
    }
    if (KvReadConfigurationFile(input.c_str(), fields) == 0)
        return 0;

    // What was read survives a rewrite: the file the driver writes is one it reads back exactly.
    uint32_t again[KV_STORED_COUNT];
    KvStoredFields againFields;
    for (int i = 0; i < KV_STORED_COUNT; ++i) {
        again[i] = ~values[i];
        againFields[i] = &again[i];
    }
    if (KvWriteConfigurationFile(output.c_str(), fields) != 1 ||
        KvReadConfigurationFile(output.c_str(), againFields) != 1 || std::memcmp(values, again, sizeof values) != 0)
        __builtin_trap();

    // The element parser on the raw text as one line.
    std::string line(reinterpret_cast<const char*>(data), size);
    KvParseElementValue(line.c_str());
    return 0;
}
