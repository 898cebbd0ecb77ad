// Any bytes as a calibration file: the scan, every storage form of an item load, the lines.
#include "KvCalibrationFormat.h"

#include <cstring>
#include <vector>

namespace {

struct Memory {
    const uint8_t* data;
    size_t size;
};

bool ReadMemory(void* context, uint64_t offset, void* buffer, size_t length)
{
    const Memory* m = static_cast<const Memory*>(context);
    if (offset > m->size || length > m->size - offset)
        return false;
    std::memcpy(buffer, m->data + offset, length);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Memory memory{data, size};
    CalibrationBytes bytes{size, ReadMemory, &memory};

    CalibrationFileSummary summary{};
    ScanCalibrationBytes(bytes, &summary);

    // Destination sizes of a small sensor, odd ones included: the reader must never pass them.
    for (uint32_t destinationSize : {0u, 1u, 7u, 64u, 4096u}) {
        std::vector<uint8_t> destination(destinationSize + 1, 0xEE);
        for (uint32_t type = 1; type <= 3; ++type)
            for (uint32_t index : {0u, 1u, 0xFFFFFFFFu})
                LoadCalibrationItemFrom(bytes, type, index, destinationSize, destination.data());
        if (destination[destinationSize] != 0xEE)
            __builtin_trap(); // wrote past the destination
    }

    for (uint32_t lineSize : {1u, 16u, 1280u}) {
        std::vector<std::vector<uint8_t>> storage(CCF_LINE_COUNT, std::vector<uint8_t>(lineSize));
        uint8_t* lines[CCF_LINE_COUNT];
        for (int i = 0; i < CCF_LINE_COUNT; ++i)
            lines[i] = storage[i].data();
        LoadCalibrationTablesFrom(bytes, lines, lineSize);
    }

    // The unpacker on the raw bytes, as many values as whole groups allow.
    std::vector<uint16_t> words(size + 1);
    UnpackPixels(data, words.data(), static_cast<int>(size / 5 * 4), 10);
    UnpackPixels(data, words.data(), static_cast<int>(size / 3 * 2), 12);
    return 0;
}
