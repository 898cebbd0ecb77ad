// The calibration file format: a 16-byte header ("ZOR-CCF") followed by records of offset maps,
// gain maps and calibration lines. The readers here work on any random-access byte source, so
// the driver reads files with them and the tests and fuzzers feed them bytes from memory.
//
// Calibration files come from outside the kit. A record that cannot be read whole (a negative
// data length, data running past the end of the file, an item lying outside its record's data)
// counts as absent, and nothing is ever read or written outside the caller's buffers.
#ifndef KV_CALIBRATION_FORMAT_H
#define KV_CALIBRATION_FORMAT_H

#include <cstddef>
#include <cstdint>

// Record types.
constexpr uint32_t CCF_RECORD_OFFSET = 1;    // items: offset maps, one byte per sensor pixel
constexpr uint32_t CCF_RECORD_GAIN = 2;      // items: gain maps, one 16-bit value per pixel, 1024 = gain 1
constexpr uint32_t CCF_RECORD_LINES = 3;     // items: calibration lines, one byte per sensor column
constexpr uint32_t CCF_LAST_VALID_TYPE = 21; // types 1 to 21 are valid records; others end the scan

constexpr uint32_t CCF_FILE_HEADER_SIZE = 16;
constexpr uint32_t CCF_RECORD_HEADER_SIZE = 32;
constexpr int CCF_LINE_COUNT = 8; // calibration line buffers of a camera session

// Filled by a scan: valid is 1 when the file opened and its magic matched; recordCount is the
// number of leading records of a valid type.
struct CalibrationFileSummary {
    int32_t valid;
    int32_t recordCount;
};

// Random-access reads of one file's bytes.
struct CalibrationBytes {
    uint64_t size; // total bytes
    // Copies length bytes starting at offset into buffer; false when they cannot all be read.
    bool (*read)(void* context, uint64_t offset, void* buffer, size_t length);
    void* context;
};

// Counts the leading valid records of a file whose magic matches.
void ScanCalibrationBytes(const CalibrationBytes& bytes, CalibrationFileSummary* summary);

// Reads item `index` of the first record of `type` that has more than `index` items into
// destination (destinationSize bytes). Stored items are copied as they are (at most
// destinationSize bytes); 10- and 12-bit packed items are expanded into destinationSize / 2
// words, as far as the item's bytes reach; items of other packed widths (9, 11, 13 to 15) leave
// the destination as it was. Returns 1 when such a record was found, else 0 (destination untouched).
int LoadCalibrationItemFrom(const CalibrationBytes& bytes, uint32_t type, uint32_t index, uint32_t destinationSize,
                            void* destination);

// Reads the first calibration-line record whose items are lineSize bytes into lines[0], lines[1],
// ... (at most CCF_LINE_COUNT items), then copies lines[0] into every buffer left unfilled.
// Returns 1 when such a record was found, else 0 (buffers untouched).
int LoadCalibrationTablesFrom(const CalibrationBytes& bytes, uint8_t* const lines[CCF_LINE_COUNT], uint32_t lineSize);

// Expands valueCount packed values of form 10 (5 bytes per 4 values) or 12 (3 bytes per 2
// values), little-endian bit order, into 16-bit words. Only whole groups are expanded; any other
// form stores nothing.
void UnpackPixels(const uint8_t* source, uint16_t* destination, int valueCount, int form);

#endif
