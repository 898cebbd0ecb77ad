/*
 * Builds calibration files in memory and saves them. Add collects records, Bytes lays them out as
 * the magic, two header words and then a 32-byte header plus data for each record, and Save writes
 * that result to disk. The packing functions turn values into item bytes that can be handed to
 * Add; they do not touch the records.
 */
#include "CalibrationFileWriter.h"

#include <cstdio>

namespace {

// Low byte first whatever the host's byte order: 0x00010203 becomes 03 02 01 00.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

// Returns the stored record, not the local one, so a caller can still alter its fields before
// Bytes runs. Use the reference only until the next Add.
CalibrationFileWriter::Record& CalibrationFileWriter::Add(uint32_t type, uint32_t bitsPerValue, uint32_t itemSize,
                                                          const std::vector<uint8_t>& items)
{
    Record record;
    record.type = type;
    record.bitsPerValue = bitsPerValue;
    record.itemSize = itemSize;
    // Rounds down: 10 bytes with an item size of 4 count as 2 items, though all 10 are kept. Size
    // 0 gives count 0 instead of a division by zero.
    record.itemCount = itemSize ? static_cast<uint32_t>(items.size() / itemSize) : 0;
    record.data = items;
    records.push_back(record);
    return records.back();
}

std::vector<uint8_t> CalibrationFileWriter::Bytes() const
{
    std::vector<uint8_t> out(magic, magic + 8);
    PutU32(out, 1); // header words: not read by the driver
    PutU32(out, 0);
    for (const Record& r : records) {
        PutU32(out, r.type);
        // An override changes only the stated length; the data below is written whole, so the two
        // can disagree.
        PutU32(out, static_cast<uint32_t>(r.overrideDataLength ? r.dataLength : static_cast<int32_t>(r.data.size())));
        PutU32(out, r.itemCount);
        PutU32(out, r.itemSize);
        PutU32(out, r.bitsPerValue);
        out.insert(out.end(), 12, 0);
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

bool CalibrationFileWriter::Save(const std::string& path) const
{
    std::vector<uint8_t> bytes = Bytes();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it can also report
    // buffered bytes that failed to reach the disk.
    return std::fclose(file) == 0 && ok;
}

// Four values fill five bytes, the first in the lowest bits: 1, 2 gives 01 08 00 00 00. Missing
// values of the last group are zero, so 5 values take 10 bytes.
std::vector<uint8_t> CalibrationFileWriter::Pack10(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < values.size(); i += 4) {
        uint64_t bits = 0;
        for (size_t j = 0; j < 4; ++j)
            bits |= static_cast<uint64_t>(i + j < values.size() ? values[i + j] & 0x3FF : 0) << (10 * j);
        for (int b = 0; b < 5; ++b)
            out.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    }
    return out;
}

// Two values fill three bytes: 0x123, 0x456 gives 23 61 45. An odd last value is paired with zero.
std::vector<uint8_t> CalibrationFileWriter::Pack12(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < values.size(); i += 2) {
        uint32_t bits = (values[i] & 0xFFFu) | static_cast<uint32_t>(i + 1 < values.size() ? values[i + 1] & 0xFFF : 0) << 12;
        for (int b = 0; b < 3; ++b)
            out.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    }
    return out;
}

std::vector<uint8_t> CalibrationFileWriter::Plain16(const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> out;
    out.reserve(values.size() * 2);
    for (uint16_t v : values) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

std::string CalibrationFileWriter::FileName(uint32_t cameraNumber)
{
    char name[64];
    // 931004 gives vemto_tq_00931004.dat, and 1234567890 gives vemto_12_3456_7890.dat.
    if (cameraNumber < 1000000u)
        std::snprintf(name, sizeof name, "vemto_tq_%08u.dat", cameraNumber);
    else
        std::snprintf(name, sizeof name, "vemto_%02u_%04u_%04u.dat", cameraNumber / 100000000u,
                      (cameraNumber / 10000u) % 10000u, cameraNumber % 10000u);
    return name;
}
