// Writes calibration files in the kit's format ("ZOR-CCF" header, then typed records), for the
// demo, the tests and the fuzz corpus. Cameras' real calibration files are made at the factory;
// the driver itself only reads them.
#ifndef KV_CALIBRATION_FILE_WRITER_H
#define KV_CALIBRATION_FILE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

class CalibrationFileWriter {
public:
    enum RecordType : uint32_t { kOffset = 1, kGain = 2, kLines = 3 };

    // One record: its header fields as stored, and the data bytes that follow it. dataLength
    // is written as data.size() unless overridden (malformed files for the tests).
    struct Record {
        uint32_t type = 0;
        uint32_t itemCount = 0;
        uint32_t itemSize = 0;
        uint32_t bitsPerValue = 8;
        std::vector<uint8_t> data;
        bool overrideDataLength = false;
        int32_t dataLength = 0;
    };

    std::vector<Record> records;
    char magic[8] = {'Z', 'O', 'R', '-', 'C', 'C', 'F', '\0'};

    // Adds a record of itemCount items of the same size, stored as given.
    Record& Add(uint32_t type, uint32_t bitsPerValue, uint32_t itemSize, const std::vector<uint8_t>& items);

    std::vector<uint8_t> Bytes() const;
    bool Save(const std::string& path) const;

    // Packs 10-bit values, four into five bytes, lowest bit first.
    static std::vector<uint8_t> Pack10(const std::vector<uint16_t>& values);
    // Packs 12-bit values, two into three bytes, lowest bit first.
    static std::vector<uint8_t> Pack12(const std::vector<uint16_t>& values);
    // Little-endian bytes of 16-bit values.
    static std::vector<uint8_t> Plain16(const std::vector<uint16_t>& values);
    // The file name of a camera number: vemto_tq_%08d.dat or vemto_%02d_%04d_%04d.dat.
    static std::string FileName(uint32_t cameraNumber);
};

#endif
