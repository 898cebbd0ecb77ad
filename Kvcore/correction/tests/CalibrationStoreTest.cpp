// The calibration file store on the native build: names, the file format, the storage forms and
// the damaged files that must neither overrun a buffer nor hang.
#include "CalibrationFixture.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes small calibration files, often deliberately malformed, and checks what the lookup, scan
// and load functions make of them. A test builds the bytes with CalibrationWriter, stores them
// under a camera number through the fixture and calls the function with that same number, so the
// file name rule links the two sides. Outputs are pre-filled with marker values such as 7, 9 or
// 0xCC, which shows both that a failed scan resets its summary and that a failed load leaves its
// destination alone. Scan and load are tested apart because they follow different rules for magic
// and record types.
constexpr uint32_t kCamera = 4711;

// Byte i of item k is base + 16 * k + i, cut to 8 bits, so the first byte alone tells which item
// was read: Fill(3, 4, 0x80) starts its items at 0x80, 0x90 and 0xA0. Items of up to 16 bytes
// share no value as long as the sum stays below 256.
std::vector<uint8_t> Fill(uint32_t count, uint32_t size, uint8_t base)
{
    return CalibrationWriter::Items(count, size, [base](uint32_t k, uint32_t i) { return base + 16 * k + i; });
}

TEST(CalibrationFileName, FollowsTheCameraNumber)
{
    // The name changes form at 1000000. Smaller numbers are padded to eight digits after "tq";
    // larger ones are padded to ten digits and split 2, 4 and 4, so 1000000 becomes 0001000000 and
    // then 00_0100_0000. The last case is the largest 32-bit number, which a signed conversion
    // would print as negative.
    const struct {
        uint32_t number;
        const char* name;
    } cases[] = {
        {0, "vemto_tq_00000000.dat"},           {4711, "vemto_tq_00004711.dat"},
        {999999, "vemto_tq_00999999.dat"},      {1000000, "vemto_00_0100_0000.dat"},
        {1234567890, "vemto_12_3456_7890.dat"}, {4294967295u, "vemto_42_9496_7295.dat"},
    };
    for (const auto& c : cases) {
        char name[KV_CALIBRATION_NAME_SIZE];
        // With no zero byte in the buffer beforehand, the string comparison also depends on the
        // function writing its own terminator.
        std::memset(name, 0x7F, sizeof name);
        MakeCalibrationFileName(c.number, name);
        EXPECT_STREQ(c.name, name) << "camera number " << c.number;
    }
}

using CalibrationStore = CalibrationFixture;

TEST_F(CalibrationStore, PathIsDirectorySeparatorName)
{
    char path[KV_CALIBRATION_PATH_SIZE];
    ASSERT_TRUE(MakeCalibrationFilePath(kCamera, path));
    EXPECT_EQ(m_directory + "/vemto_tq_00004711.dat", path);
}

TEST_F(CalibrationStore, PathThatDoesNotFitMeansNoFile)
{
    // "/vemto_tq_00004711.dat" is 22 characters: a 237-character directory ("$ZORCOMMON" and
    // "/CameraFiles") fills 259 bytes.
    std::string fits = "/" + std::string(236 - 12, 'd');
    // The variable holds 1 + 224 = 225 characters. "/CameraFiles" brings the directory to 237 and
    // the file name brings the path to 259, which with its terminator takes 260 bytes.
    setenv("ZORCOMMON", fits.c_str(), 1);
    char path[KV_CALIBRATION_PATH_SIZE];
    EXPECT_TRUE(MakeCalibrationFilePath(kCamera, path));
    EXPECT_EQ(259u, std::strlen(path));

    // One more character makes the path 260 long, so its terminator no longer fits. The
    // 238-character directory alone still does, which separates this case from the 300-character
    // one below.
    std::string tooLong = fits + "d";
    setenv("ZORCOMMON", tooLong.c_str(), 1);
    EXPECT_FALSE(MakeCalibrationFilePath(kCamera, path));
    EXPECT_EQ(0, CalibrationFileExists(kCamera));
    // Starting from 7 proves that the scan writes both fields itself when there is no path to
    // open; a caller need not clear the summary first.
    CalibrationFileSummary summary = {7, 7};
    ScanCalibrationFile(kCamera, &summary);
    EXPECT_EQ(0, summary.valid);
    EXPECT_EQ(0, summary.recordCount);
    uint8_t map[4] = {9, 9, 9, 9};
    EXPECT_EQ(0, LoadCalibrationItem(kCamera, CCF_RECORD_OFFSET, 0, sizeof map, map));

    // A calibration directory that does not fit its 260 bytes cannot be resolved at all.
    setenv("ZORCOMMON", std::string(300, 'd').c_str(), 1);
    // The failure now comes one step earlier, in the directory, and must reach callers as the same
    // plain "no file" answer.
    EXPECT_FALSE(MakeCalibrationFilePath(kCamera, path));
    EXPECT_EQ(0, CalibrationFileExists(kCamera));
}

TEST_F(CalibrationStore, MissingFile)
{
    EXPECT_EQ(0, CalibrationFileExists(kCamera));
    CalibrationFileSummary summary = {7, 7};
    ScanCalibrationFile(kCamera, &summary);
    EXPECT_EQ(0, summary.valid);
    EXPECT_EQ(0, summary.recordCount);
    uint8_t map[4] = {9, 9, 9, 9};
    EXPECT_EQ(0, LoadCalibrationItem(kCamera, CCF_RECORD_OFFSET, 0, sizeof map, map));
    // A load that finds no file returns 0 and leaves the caller's buffer as it was, so a map
    // already held there survives.
    EXPECT_EQ(9, map[0]);
    uint8_t lines[8][4] = {};
    uint8_t* pointers[8];
    for (int i = 0; i < 8; ++i)
        pointers[i] = lines[i];
    EXPECT_EQ(0, LoadCalibrationTables(kCamera, pointers, 4));

    // A writer without records yields just the 16-byte header. That is enough for the file to
    // exist, since existence is about the name and not the contents; the next camera number still
    // has no file.
    Write(kCamera, CalibrationWriter());
    EXPECT_EQ(1, CalibrationFileExists(kCamera));
    EXPECT_EQ(0, CalibrationFileExists(kCamera + 1));
}

TEST_F(CalibrationStore, ScanChecksTheMagicAndCountsLeadingValidRecords)
{
    // The comparison ignores case but covers the full 8-byte field. "ZOR-CCF" has seven letters
    // and a zero, so "ZOR-CCFX", which differs in the eighth byte alone, is refused. One valid
    // record follows the header, which is why the same 1 or 0 serves as the expected record count.
    const struct {
        const char* magic;
        int valid;
    } magics[] = {{"ZOR-CCF", 1}, {"zor-ccf", 1}, {"Zor-cCf", 1}, {"ZOR-CCFX", 0}, {"ZOR-CCE", 0}, {"ZORCCF", 0}};
    for (const auto& m : magics) {
        Write(kCamera, CalibrationWriter(m.magic).Record(1, 1, 2, 8, {1, 2}));
        CalibrationFileSummary summary = {7, 7};
        ScanCalibrationFile(kCamera, &summary);
        EXPECT_EQ(m.valid, summary.valid) << m.magic;
        EXPECT_EQ(m.valid, summary.recordCount) << m.magic;
    }

    // Three records precede the varied one, among them an empty one and one of type 21, the
    // highest type accepted here. A type of 0, 22 or 0xFFFFFFFF stops the count at 3, and the good
    // record behind it is not reached; with type 21 the scan goes on to 5.
    const struct {
        uint32_t stopType;
        int expected;
    } stops[] = {{0, 3}, {22, 3}, {0xFFFFFFFF, 3}, {21, 5}};
    for (const auto& s : stops) {
        Write(kCamera, CalibrationWriter()
                           .Record(1, 1, 2, 8, {1, 2})
                           .Record(4, 0, 0, 0, {})
                           .Record(21, 1, 1, 8, {3})
                           .Record(s.stopType, 1, 1, 8, {4})
                           .Record(2, 1, 2, 8, {5, 6}));
        CalibrationFileSummary summary = {};
        ScanCalibrationFile(kCamera, &summary);
        EXPECT_EQ(1, summary.valid);
        EXPECT_EQ(s.expected, summary.recordCount) << "record type " << s.stopType;
    }
}

TEST_F(CalibrationStore, ScanOfShortAndDamagedFiles)
{
    const std::vector<uint8_t> header = CalibrationWriter().Bytes();
    std::vector<uint8_t> cutRecordHeader = CalibrationWriter().Record(1, 1, 4, 8, {}).Bytes();
    // A record header takes 32 bytes: five 4-byte fields and 12 reserved bytes. Keeping 16 of them
    // leaves a header that starts but cannot be read whole.
    cutRecordHeader.resize(header.size() + 16);
    // The lengths are chosen by where they lead. After a record header, -32 points back to the
    // start of that same header, so a scan that followed it would read the record forever. For the
    // first record the position is 16 + 32 = 48, and -48 leads to the start of the file. A damaged
    // record ends the count but leaves the file valid, and records before it still count.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int valid, count;
    } cases[] = {
        {"empty file", {}, 0, 0},
        {"half a header", std::vector<uint8_t>(header.begin(), header.begin() + 8), 0, 0},
        {"header only", header, 1, 0},
        {"half a record header", cutRecordHeader, 1, 0},
        {"data running past the end", CalibrationWriter().RawRecord(1, 100, 1, 100, 8, {1, 2, 3}).Bytes(), 1, 0},
        {"negative data length", CalibrationWriter().Record(1, 1, 1, 8, {1}).RawRecord(2, -32, 0, 0, 8, {}).Bytes(), 1,
         1},
        {"data length pointing back at the header", CalibrationWriter().RawRecord(1, -48, 0, 0, 8, {}).Bytes(), 1, 0},
    };
    for (const auto& c : cases) {
        WriteBytes(kCamera, c.bytes);
        CalibrationFileSummary summary = {7, 7};
        ScanCalibrationFile(kCamera, &summary);
        EXPECT_EQ(c.valid, summary.valid) << c.what;
        EXPECT_EQ(c.count, summary.recordCount) << c.what;
    }
}

TEST_F(CalibrationStore, LoadFindsTheFirstRecordWithEnoughItems)
{
    // Type 0 and 22 end the scan but not the loaders' search; the magic is not looked at.
    Write(kCamera, CalibrationWriter("XXXXXXX")
                       .Record(0, 1, 4, 8, Fill(1, 4, 0xE0))
                       .Record(22, 1, 4, 8, Fill(1, 4, 0xF0))
                       .Record(1, 2, 4, 8, Fill(2, 4, 0x00))
                       .Record(2, 3, 4, 8, Fill(3, 4, 0x80))
                       .Record(1, 4, 4, 8, Fill(4, 4, 0x40)));
    // The index is not carried over from one record to the next. The first type-1 record has two
    // items, so index 2 is looked up afresh in the second one and gives its third item, 0x40 + 2 *
    // 16 = 0x60, rather than its first. Index 4 exceeds both records, although they hold six items
    // together.
    const struct {
        uint32_t type, index;
        int found;
        uint8_t first;
    } cases[] = {
        {1, 0, 1, 0x00}, {1, 1, 1, 0x10}, {1, 2, 1, 0x60}, // index 2 lies in the second type-1 record
        {1, 3, 1, 0x70}, {1, 4, 0, 0xCC}, {2, 2, 1, 0xA0}, {0, 0, 1, 0xE0}, {22, 0, 1, 0xF0}, {3, 0, 0, 0xCC},
    };
    for (const auto& c : cases) {
        std::unique_ptr<uint8_t[]> map(new uint8_t[4]);
        // On a miss the first byte must still be 0xCC, the value the not-found cases expect.
        std::fill(map.get(), map.get() + 4, 0xCC);
        EXPECT_EQ(c.found, LoadCalibrationItem(kCamera, c.type, c.index, 4, map.get()))
            << "type " << c.type << " index " << c.index;
        EXPECT_EQ(c.first, map[0]) << "type " << c.type << " index " << c.index;
        if (c.found)
            EXPECT_EQ(uint8_t(c.first + 3), map[3]);
    }
}

// One file per case; the destination is allocated to its exact size so that ASan sees any byte
// written beyond it, and pre-filled with 0xCC to show which bytes a load wrote.
TEST_F(CalibrationStore, LoadItemStorageFormsAndDamagedRecords)
{
    using W = CalibrationWriter;
    // Forty set bits are exactly four 10-bit values of 1023, each expanded to the bytes 0xFF,
    // 0x03.
    const std::vector<uint8_t> ff5 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Packed items expand in whole groups: 5 bytes to four 10-bit values, or 3 bytes to two 12-bit
    // values. A 13-byte destination has room for six values, so one group of four is written and 5
    // bytes stay 0xCC. A 7-byte item with five 10-bit values likewise yields four. The overflow
    // cases multiply 0x80000000 by 0x10000, which is 2^47 and becomes 0 in 32 bits, so a check
    // done in 32 bits would accept them.
    const struct {
        const char* what;
        W file;
        uint32_t index, size;
        // A found item may still write less than the destination holds, or nothing at all, as for
        // the 11-bit width; a return of 1 does not mean that the buffer was filled.
        int found;
        std::vector<uint8_t> expected; // the destination's bytes afterwards
    } cases[] = {
        {"10-bit 0xFF x5 gives four 1023", W().Record(2, 1, 5, 10, ff5), 0, 8, 1, {0xFF, 3, 0xFF, 3, 0xFF, 3, 0xFF, 3}},
        {"10-bit bit order", W().Record(2, 1, 5, 10, W::Packed({1, 2, 512, 1000}, 10)), 0, 8, 1,
         W::Words({1, 2, 512, 1000})},
        {"12-bit bit order", W().Record(2, 1, 3, 12, W::Packed({4095, 0x123}, 12)), 0, 4, 1, W::Words({4095, 0x123})},
        {"10-bit, odd destination size: whole groups only",
         W().Record(2, 1, 10, 10, W::Packed({1, 2, 3, 4, 5, 6, 7, 8}, 10)),
         0,
         13,
         1,
         {1, 0, 2, 0, 3, 0, 4, 0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
        {"12-bit, second item", W().Record(2, 2, 3, 12, W::Packed({7, 8, 9, 10}, 12)), 1, 4, 1, W::Words({9, 10})},
        {"packed item shorter than the destination needs",
         W().Record(2, 1, 7, 10, W::Packed({5, 6, 7, 8, 9}, 10)),
         0,
         16,
         1,
         {5, 0, 6, 0, 7, 0, 8, 0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
        {"packed width without expansion reads nothing in",
         W().Record(2, 1, 5, 11, ff5),
         0,
         4,
         1,
         {0xCC, 0xCC, 0xCC, 0xCC}},
        {"stored 16-bit words", W().Record(2, 1, 4, 16, W::Words({1024, 2048})), 0, 4, 1, W::Words({1024, 2048})},
        {"stored item larger than the destination",
         W().Record(2, 2, 4, 8, Fill(2, 4, 0x10)),
         1,
         3,
         1,
         {0x20, 0x21, 0x22}},
        {"stored item smaller than the destination",
         W().Record(2, 1, 2, 8, {0x34, 0x12}),
         0,
         4,
         1,
         {0x34, 0x12, 0xCC, 0xCC}},
        {"negative data length ends the search",
         W().RawRecord(1, -32, 1, 1, 8, {}).Record(2, 1, 2, 8, {1, 2}),
         0,
         2,
         0,
         {0xCC, 0xCC}},
        {"data running past the end", W().RawRecord(2, 1000, 1, 4, 8, {1, 2, 3, 4}), 0, 4, 0, {0xCC, 0xCC, 0xCC, 0xCC}},
        {"item beyond its record's data is absent",
         W().RawRecord(2, 4, 4, 4, 8, {1, 2, 3, 4}).Record(2, 2, 4, 8, Fill(2, 4, 0x50)),
         1,
         4,
         1,
         {0x60, 0x61, 0x62, 0x63}},
        {"item count times size overflows",
         W().Record(2, 0x80000000u, 0x10000u, 8, {1, 2, 3, 4}),
         0x7FFFFFFF,
         4,
         0,
         {0xCC, 0xCC, 0xCC, 0xCC}},
        {"item count times size overflows, item 0",
         W().Record(2, 0x80000000u, 0x10000u, 8, {1, 2, 3, 4}),
         0,
         4,
         0,
         {0xCC, 0xCC, 0xCC, 0xCC}},
        {"itemSize that a 32-bit seek would take as negative",
         W().Record(2, 2, 0x80000000u, 8, {1, 2}),
         1,
         2,
         0,
         {0xCC, 0xCC}},
        {"no whole header", W(), 0, 2, 0, {0xCC, 0xCC}},
    };
    for (const auto& c : cases) {
        Write(kCamera, c.file);
        std::unique_ptr<uint8_t[]> destination(new uint8_t[c.size]);
        std::fill(destination.get(), destination.get() + c.size, 0xCC);
        EXPECT_EQ(c.found, LoadCalibrationItem(kCamera, CCF_RECORD_GAIN, c.index, c.size, destination.get())) << c.what;
        // The whole destination is compared, so a byte changed behind the stored data fails the
        // case as much as a wrong value does.
        EXPECT_EQ(c.expected, std::vector<uint8_t>(destination.get(), destination.get() + c.size)) << c.what;
    }
}

TEST(UnpackPixels, RandomValuesRoundTrip)
{
    std::mt19937 random(6);
    for (int form : {10, 12}) {
        // 1204 values divide evenly into groups of four and of two, so both forms pack to whole
        // bytes, 1505 and 1806. The one extra value requested below is then the sole incomplete
        // group.
        std::vector<uint16_t> values(4 * 301);
        for (auto& v : values)
            v = uint16_t(random() & ((1u << form) - 1));
        std::vector<uint8_t> packed = CalibrationWriter::Packed(values, form);
        std::vector<uint16_t> out(values.size() + 1, 0xCCCC);
        UnpackPixels(packed.data(), out.data(), int(values.size()) + 1, form); // the odd value is left over
        EXPECT_EQ(0xCCCC, out.back()) << form;
        out.pop_back();
        EXPECT_EQ(values, out) << form;
    }
    uint16_t untouched[2] = {7, 7};
    const uint8_t bytes[3] = {1, 2, 3};
    // An unsupported width and a negative count must both return without writing. A negative count
    // taken as unsigned would run far beyond the two values.
    UnpackPixels(bytes, untouched, 2, 11);
    UnpackPixels(bytes, untouched, -4, 12);
    EXPECT_EQ(7, untouched[0]);
    EXPECT_EQ(7, untouched[1]);
}

// Supplies eight separately allocated 4-byte line buffers and the pointer array that
// LoadCalibrationTables takes. Buffer i starts as 0xC0 + i, so the first bytes show whether a
// buffer was loaded, copied from buffer 0 or left alone.
class CalibrationLines : public CalibrationFixture {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the fixture's own preparation takes place only
        // through this call.
        CalibrationFixture::SetUp();
        for (int i = 0; i < 8; ++i) {
            m_lines[i].reset(new uint8_t[4]); // exactly one line: ASan sees any overrun
            std::fill(m_lines[i].get(), m_lines[i].get() + 4, uint8_t(0xC0 + i));
            m_pointers[i] = m_lines[i].get();
        }
    }
    // The first byte of each buffer.
    std::vector<uint8_t> Firsts() const
    {
        std::vector<uint8_t> firsts;
        for (const auto& line : m_lines)
            firsts.push_back(line[0]);
        return firsts;
    }
    // These own the memory; m_pointers holds plain addresses of the same buffers and stays valid
    // because the buffers are refilled, not reallocated.
    std::unique_ptr<uint8_t[]> m_lines[8];
    uint8_t* m_pointers[8];
};

TEST_F(CalibrationLines, RecordsAndTheCopiesOfLineZero)
{
    using W = CalibrationWriter;
    // The item size must match here: a record with 5-byte lines is passed over when 4 is asked
    // for, whereas a single item load accepts a larger stored item. A record claiming 3 lines of 4
    // bytes but holding 8 bytes is rejected whole, not read for its two complete lines. A matching
    // record with no lines still counts as found, and the copy step then spreads buffer 0's old
    // contents, 0xC0.
    const struct {
        const char* what;
        W file;
        int found;
        std::vector<uint8_t> firsts;
    } cases[] = {
        {"three lines, the others copy line 0",
         W().Record(3, 2, 5, 8, Fill(2, 5, 0x90)).Record(3, 3, 4, 8, Fill(3, 4, 0x00)),
         1,
         {0x00, 0x10, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"ten lines: eight are read",
         W().Record(3, 10, 4, 8, Fill(10, 4, 0x00)),
         1,
         {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}},
        {"no line: every buffer takes buffer 0's contents",
         W().Record(3, 0, 4, 8, {}),
         1,
         {0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0}},
        {"lines beyond the record's data are absent",
         W().RawRecord(3, 8, 3, 4, 8, Fill(2, 4, 0x80)).Record(3, 1, 4, 8, Fill(1, 4, 0x30)),
         1,
         {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}},
        {"no line record of that size",
         W().Record(3, 2, 5, 8, Fill(2, 5, 0x00)).Record(1, 1, 4, 8, Fill(1, 4, 0)),
         0,
         {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7}},
        {"negative data length",
         W().RawRecord(3, -32, 1, 4, 8, {}),
         0,
         {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case overwrote the buffers, and the expected values rely on the marks 0xC0
        // to 0xC7 being back.
        for (int i = 0; i < 8; ++i)
            std::fill(m_lines[i].get(), m_lines[i].get() + 4, uint8_t(0xC0 + i));
        Write(kCamera, c.file);
        EXPECT_EQ(c.found, LoadCalibrationTables(kCamera, m_pointers, 4));
        EXPECT_EQ(c.firsts, Firsts());
    }
    // Whole lines are copied.
    Write(kCamera, W().Record(3, 1, 4, 8, {1, 2, 3, 4}));
    ASSERT_EQ(1, LoadCalibrationTables(kCamera, m_pointers, 4));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), std::vector<uint8_t>(m_lines[7].get(), m_lines[7].get() + 4));
}

} // namespace
