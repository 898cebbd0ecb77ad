#include "KvCalibrationFormat.h"

#include <cstring>

namespace {

struct RecordHeader {
    uint32_t type;
    int32_t dataLength;
    uint32_t itemCount;
    uint32_t itemSize;
    uint32_t bitsPerValue;
    uint64_t dataOffset; // where the record's data starts in the file
};

uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ReadFileHeader(const CalibrationBytes& bytes, uint8_t header[CCF_FILE_HEADER_SIZE])
{
    return bytes.size >= CCF_FILE_HEADER_SIZE && bytes.read(bytes.context, 0, header, CCF_FILE_HEADER_SIZE);
}

// The magic is compared as a zero-terminated string without regard to case: the seven letters
// in either case, then a zero byte.
bool MagicMatches(const uint8_t header[CCF_FILE_HEADER_SIZE])
{
    static const char kMagic[] = "ZOR-CCF";
    for (int i = 0; i < 7; ++i) {
        uint8_t c = header[i];
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 'a' + 'A');
        if (c != uint8_t(kMagic[i]))
            return false;
    }
    return header[7] == 0;
}

// Reads the record header at *position and moves *position past the record. False at the end
// of the readable part: no whole header left, or a record whose data cannot be stepped over
// (negative length, or running past the end of the file). Such a record counts as absent, and
// nothing behind it can be reached.
bool NextRecord(const CalibrationBytes& bytes, uint64_t* position, RecordHeader* record)
{
    uint8_t raw[CCF_RECORD_HEADER_SIZE];
    if (bytes.size < *position || bytes.size - *position < CCF_RECORD_HEADER_SIZE)
        return false;
    if (!bytes.read(bytes.context, *position, raw, sizeof raw))
        return false;
    record->type = ReadLe32(raw);
    record->dataLength = int32_t(ReadLe32(raw + 4));
    record->itemCount = ReadLe32(raw + 8);
    record->itemSize = ReadLe32(raw + 12);
    record->bitsPerValue = ReadLe32(raw + 16);
    record->dataOffset = *position + CCF_RECORD_HEADER_SIZE;
    if (record->dataLength < 0 || uint64_t(record->dataLength) > bytes.size - record->dataOffset)
        return false;
    *position = record->dataOffset + uint64_t(record->dataLength);
    return true;
}

// True when items [first, first + count) of the record lie inside its data.
bool ItemsInsideRecord(const RecordHeader& record, uint64_t first, uint64_t count)
{
    // Compared by division: count times itemSize may not fit in 64 bits.
    if (record.itemSize == 0)
        return true;
    return first + count <= uint64_t(record.dataLength) / record.itemSize;
}

bool IsPackedForm(uint32_t bitsPerValue)
{
    return bitsPerValue >= 9 && bitsPerValue <= 15;
}

// Expands a packed item chunk by chunk, so that loading a map needs no buffer of the item's size.
bool ReadPackedItem(const CalibrationBytes& bytes, uint64_t itemOffset, uint32_t itemSize, int form,
                    uint32_t valueCount, uint16_t* destination)
{
    const uint32_t groupBytes = form == 10 ? 5 : 3;
    const uint32_t groupValues = form == 10 ? 4 : 2;
    uint64_t groups = valueCount / groupValues;
    if (groups > itemSize / groupBytes)
        groups = itemSize / groupBytes; // a short item expands as far as its bytes reach
    uint8_t chunk[15 * 4096];           // a whole number of 5- and of 3-byte groups
    const uint64_t chunkGroups = sizeof chunk / groupBytes;
    while (groups > 0) {
        uint64_t n = groups < chunkGroups ? groups : chunkGroups;
        if (!bytes.read(bytes.context, itemOffset, chunk, size_t(n * groupBytes)))
            return false;
        UnpackPixels(chunk, destination, int(n * groupValues), form);
        itemOffset += n * groupBytes;
        destination += n * groupValues;
        groups -= n;
    }
    return true;
}

} // namespace

void ScanCalibrationBytes(const CalibrationBytes& bytes, CalibrationFileSummary* summary)
{
    summary->valid = 0;
    summary->recordCount = 0;
    uint8_t header[CCF_FILE_HEADER_SIZE];
    if (!ReadFileHeader(bytes, header) || !MagicMatches(header))
        return;
    summary->valid = 1;
    uint64_t position = CCF_FILE_HEADER_SIZE;
    RecordHeader record;
    while (NextRecord(bytes, &position, &record)) {
        if (record.type < 1 || record.type > CCF_LAST_VALID_TYPE)
            break;
        ++summary->recordCount;
    }
}

int LoadCalibrationItemFrom(const CalibrationBytes& bytes, uint32_t type, uint32_t index, uint32_t destinationSize,
                            void* destination)
{
    uint8_t header[CCF_FILE_HEADER_SIZE];
    if (!ReadFileHeader(bytes, header))
        return 0; // the loaders do not look at the magic
    uint64_t position = CCF_FILE_HEADER_SIZE;
    RecordHeader record;
    while (NextRecord(bytes, &position, &record)) {
        if (record.type != type || index >= record.itemCount || !ItemsInsideRecord(record, index, 1))
            continue;
        const uint64_t itemOffset = record.dataOffset + uint64_t(index) * record.itemSize;
        if (record.bitsPerValue == 10 || record.bitsPerValue == 12) {
            if (!ReadPackedItem(bytes, itemOffset, record.itemSize, int(record.bitsPerValue), destinationSize / 2,
                                static_cast<uint16_t*>(destination)))
                return 0;
        } else if (!IsPackedForm(record.bitsPerValue)) {
            uint32_t n = record.itemSize < destinationSize ? record.itemSize : destinationSize;
            if (n > 0 && !bytes.read(bytes.context, itemOffset, destination, n))
                return 0;
        }
        // Packed widths that have no expansion leave the destination as it was, yet count as read.
        return 1;
    }
    return 0;
}

int LoadCalibrationTablesFrom(const CalibrationBytes& bytes, uint8_t* const lines[CCF_LINE_COUNT], uint32_t lineSize)
{
    uint8_t header[CCF_FILE_HEADER_SIZE];
    if (!ReadFileHeader(bytes, header))
        return 0;
    uint64_t position = CCF_FILE_HEADER_SIZE;
    RecordHeader record;
    while (NextRecord(bytes, &position, &record)) {
        if (record.type != CCF_RECORD_LINES || record.itemSize != lineSize)
            continue;
        // A session has eight line buffers; further lines of the record are not used.
        uint32_t count = record.itemCount < uint32_t(CCF_LINE_COUNT) ? record.itemCount : uint32_t(CCF_LINE_COUNT);
        if (!ItemsInsideRecord(record, 0, count))
            continue;
        for (uint32_t i = 0; i < count; ++i)
            if (lineSize > 0 &&
                !bytes.read(bytes.context, record.dataOffset + uint64_t(i) * lineSize, lines[i], lineSize))
                return 0;
        // Lines the file does not hold repeat line 0 (with no line at all: its previous contents).
        for (uint32_t i = count == 0 ? 1 : count; i < uint32_t(CCF_LINE_COUNT); ++i)
            if (lineSize > 0)
                std::memcpy(lines[i], lines[0], lineSize);
        return 1;
    }
    return 0;
}

void UnpackPixels(const uint8_t* source, uint16_t* destination, int valueCount, int form)
{
    if (valueCount <= 0)
        return;
    if (form == 10) {
        for (int g = valueCount / 4; g > 0; --g, source += 5, destination += 4) {
            destination[0] = uint16_t(source[0] | (source[1] & 3) << 8);
            destination[1] = uint16_t(source[1] >> 2 | (source[2] & 15) << 6);
            destination[2] = uint16_t(source[2] >> 4 | (source[3] & 63) << 4);
            destination[3] = uint16_t(source[3] >> 6 | source[4] << 2);
        }
    } else if (form == 12) {
        for (int g = valueCount / 2; g > 0; --g, source += 3, destination += 2) {
            destination[0] = uint16_t(source[0] | (source[1] & 15) << 8);
            destination[1] = uint16_t(source[1] >> 4 | source[2] << 4);
        }
    }
}
