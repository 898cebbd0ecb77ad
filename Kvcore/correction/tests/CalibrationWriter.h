// Writes calibration files byte by byte for the tests: a header with any magic, then records
// whose header fields may contradict their data, as a damaged file's would.
#ifndef KV_TEST_CALIBRATION_WRITER_H
#define KV_TEST_CALIBRATION_WRITER_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class CalibrationWriter {
public:
    // magic: the header's first 8 bytes (shorter text is padded with zeros).
    explicit CalibrationWriter(const char* magic = "ZOR-CCF")
    {
        char field[8] = {};
        std::memcpy(field, magic, std::strlen(magic) < 8 ? std::strlen(magic) : 8);
        m_bytes.assign(field, field + 8);
        Put32(0x00010002); // header words: not interpreted by the driver
        Put32(0);
    }

    // A record whose dataLength is the size of data.
    CalibrationWriter& Record(uint32_t type, uint32_t itemCount, uint32_t itemSize, uint32_t bitsPerValue,
                              const std::vector<uint8_t>& data)
    {
        return RawRecord(type, int32_t(data.size()), itemCount, itemSize, bitsPerValue, data);
    }

    // A record with every field as given, followed by data.
    CalibrationWriter& RawRecord(uint32_t type, int32_t dataLength, uint32_t itemCount, uint32_t itemSize,
                                 uint32_t bitsPerValue, const std::vector<uint8_t>& data)
    {
        Put32(type);
        Put32(uint32_t(dataLength));
        Put32(itemCount);
        Put32(itemSize);
        Put32(bitsPerValue);
        for (int i = 0; i < 12; ++i)
            m_bytes.push_back(0xA5); // reserved
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }

    // Plain items of one byte per value: count items of itemSize bytes, item k filled by fill(k, i).
    template <typename Fill>
    static std::vector<uint8_t> Items(uint32_t count, uint32_t itemSize, Fill fill)
    {
        std::vector<uint8_t> data(size_t(count) * itemSize);
        for (uint32_t k = 0; k < count; ++k)
            for (uint32_t i = 0; i < itemSize; ++i)
                data[size_t(k) * itemSize + i] = uint8_t(fill(k, i));
        return data;
    }

    // 16-bit little-endian values, stored as they are.
    static std::vector<uint8_t> Words(const std::vector<uint16_t>& values)
    {
        std::vector<uint8_t> data;
        for (uint16_t v : values) {
            data.push_back(uint8_t(v));
            data.push_back(uint8_t(v >> 8));
        }
        return data;
    }

    // Values packed into `bits`-bit fields of a little-endian bit stream, lowest bit first.
    static std::vector<uint8_t> Packed(const std::vector<uint16_t>& values, int bits)
    {
        std::vector<uint8_t> data((values.size() * size_t(bits) + 7) / 8);
        size_t bit = 0;
        for (uint16_t v : values)
            for (int b = 0; b < bits; ++b, ++bit)
                if (v >> b & 1)
                    data[bit / 8] = uint8_t(data[bit / 8] | 1 << (bit % 8));
        return data;
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    bool WriteTo(const std::string& path) const
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr)
            return false;
        bool ok = std::fwrite(m_bytes.data(), 1, m_bytes.size(), f) == m_bytes.size();
        return std::fclose(f) == 0 && ok;
    }

private:
    void Put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
    }

    std::vector<uint8_t> m_bytes;
};

#endif
