// The image exports of the driver in every tree (Kvcore.dll under Wine, libkvcore.so natively):
// the calibration folder that "ZORCOMMON" names, status codes in the documented order, and whole
// corrections checked against the plain reference.
#include "CorrectionReference.h"
#include "ImageExportsFixture.h"

#include <random>

namespace image_exports {
namespace {

TEST_F(ImageExports, ZorCommonNamesTheCalibrationFolder)
{
    MakeCalibrationFolder();
    WriteMarkedFile(CalibrationFolder(), 2);
    EXPECT_EQ(2, DirectoryInUse()) << "ZORCOMMON" << kOsPathSeparator << "CameraFiles";
    zorCommon_.Set((CommonFolder() + kOsPathSeparator).c_str());
    EXPECT_EQ(2, DirectoryInUse()) << "ZORCOMMON with a trailing separator";
    zorCommon_.Set(root_.PathOf("Nowhere").c_str());
    EXPECT_EQ(0, DirectoryInUse()) << "ZORCOMMON" << kOsPathSeparator << "CameraFiles is used whether or not it exists";
    // Folders at the top of the file system ("C:\\", "/") whose names leave no room for the file.
    const std::string top = root_.Path().substr(0, root_.Path().find(kOsPathSeparator) + 1);
    zorCommon_.Set((top + std::string(300, 'x')).c_str());
    EXPECT_EQ(0, DirectoryInUse()) << "a ZORCOMMON too long for a path names no folder, and no other is used";
    // 248 characters and the separator with "CameraFiles" make 260: one more than a path holds.
    zorCommon_.Set((top + std::string(248 - top.size(), 'x')).c_str());
    EXPECT_EQ(0, DirectoryInUse()) << "no room for CameraFiles: no folder either";
}

// Status codes of the four exports in the order of their checks; outputs are pre-filled to see
// exactly what a call writes.
TEST_F(ImageExports, StatusCodes)
{
    KvImageHandle image = reinterpret_cast<KvImageHandle>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageOpen(kCamera, 1, nullptr));
    ASSERT_EQ(KV_SUCCESS, KvImageOpen(kCamera, 2, &image)); // no calibration file anywhere
    ASSERT_NE(nullptr, image);

    std::vector<uint8_t> raw(2320 * 4, 100);
    for (uint8_t fill : {0x00, 0xFF}) {
        std::vector<uint8_t> out(2320 * 4 + 1, fill);
        EXPECT_EQ(KV_ERROR_INVALID_HANDLE,
                  KvImageCorrectData(nullptr, raw.data(), out.data(), 0, 0, 0, 0, 0, 8, 1, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, nullptr, out.data(), 0, 0, 0, 0, 0, 8, 1, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, raw.data(), nullptr, 0, 0, 0, 0, 0, 8, 1, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG,
                  KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 0, 0, 2321, 1, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG,
                  KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 0, 0, 1, 1729, 0, 0));
        EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 2313, 0, 8, 1, 1, 0))
            << "a window reaching beyond the sensor";
        EXPECT_EQ(KV_ERROR_INVALID_ARG,
                  KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 0, 1725, 8, 4, 1, 0));
        EXPECT_EQ(std::vector<uint8_t>(out.size(), fill), out) << "refused calls write nothing";
        ASSERT_EQ(KV_SUCCESS, KvImageCorrectData(image, raw.data(), out.data(), 0, 0, 0, 2312, 1724, 8, 4, 3, 0));
        EXPECT_EQ(std::vector<uint8_t>(32, 100), std::vector<uint8_t>(out.begin(), out.begin() + 32));
        EXPECT_EQ(fill, out[32]) << "written past the window";
    }

    std::vector<uint8_t> map(2320 * 1728 * 2 + 1, 0xEE);
    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageGetCorrectionBuffer(nullptr, 0, 1, map.data(), uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageGetCorrectionBuffer(image, 0, 0, map.data(), uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageGetCorrectionBuffer(image, 0, 4, map.data(), uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvImageGetCorrectionBuffer(image, 0, 1, nullptr, uint32_t(map.size())));
    EXPECT_EQ(KV_ERROR_NO_BUFFER, KvImageGetCorrectionBuffer(image, 0, 2, map.data(), uint32_t(map.size())))
        << "no gain map without a calibration file";
    EXPECT_EQ(KV_ERROR_BUFFER_TOO_SMALL, KvImageGetCorrectionBuffer(image, 0, 3, map.data(), 2320 * 1728 - 1));
    EXPECT_EQ(0xEE, map[0]);
    EXPECT_EQ(KV_SUCCESS, KvImageGetCorrectionBuffer(image, 0, 3, map.data(), 2320 * 1728))
        << "the offset map made by the correction with flag 1";
    EXPECT_EQ(0, map[0]);
    EXPECT_EQ(0, map[2320 * 1728 - 1]);
    EXPECT_EQ(0xEE, map[2320 * 1728]);

    EXPECT_EQ(KV_ERROR_INVALID_HANDLE, KvImageClose(nullptr));
    EXPECT_EQ(KV_SUCCESS, KvUnloadDriver()); // forgets the list entry; the handle stays usable
    EXPECT_EQ(KV_SUCCESS, KvImageClose(image));
}

// Map items are read only when another index is asked for: a file changed behind the driver's
// back shows which calls read it. A load that finds nothing still records its index.
TEST_F(ImageExports, MapsAreReadWhenTheIndexChanges)
{
    MakeCalibrationFolder();
    const std::string path = CalibrationFolder() + kOsPathSeparator + FileName(kCamera);
    auto writeItems = [&](uint8_t base) {
        ASSERT_TRUE(
            CalibrationWriter()
                .Record(1, 8, 1, 8, CalibrationWriter::Items(8, 1, [base](uint32_t k, uint32_t) { return base + k; }))
                .WriteTo(path));
    };
    writeItems(0x10);
    KvImageHandle image = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvImageOpen(kCamera, 1, &image));
    std::vector<uint8_t> raw(4, 200), out(4);
    auto offsetInUse = [&](uint32_t index) {
        EXPECT_EQ(KV_SUCCESS, KvImageCorrectData(image, raw.data(), out.data(), index, 0, 0, 0, 0, 4, 1, 1, 0));
        std::vector<uint8_t> map(kVariant1MapSize);
        EXPECT_EQ(KV_SUCCESS,
                  KvImageGetCorrectionBuffer(image, index, KV_CORRECT_OFFSET, map.data(), uint32_t(map.size())));
        return int(map[0]);
    };
    EXPECT_EQ(0x15, offsetInUse(5));
    writeItems(0x40);
    EXPECT_EQ(0x15, offsetInUse(5)) << "5 then 5: the file is not read again";
    EXPECT_EQ(0x46, offsetInUse(6));
    EXPECT_EQ(0x45, offsetInUse(5)) << "5, 6, 5: read again";
    EXPECT_EQ(0x45, offsetInUse(9)) << "no item 9: the map keeps its contents";
    writeItems(0x70);
    EXPECT_EQ(0x45, offsetInUse(9)) << "index 9 was recorded all the same";
    EXPECT_EQ(KV_SUCCESS, KvImageClose(image));
}

// Whole corrections through the exports with maps from a file written here, against the plain
// reference: variant 1 with a 10-bit packed gain map, variant 3 with stored 16-bit gains.
TEST_F(ImageExports, CorrectionWithCalibrationFile)
{
    std::mt19937 random(2024);
    const struct {
        int variant;
        ReferenceSensor sensor;
        uint32_t gainBits;
    } cases[] = {{1, {1, 1280, 1024, 0}, 10}, {3, {2, 2288, 1728, 32}, 16}};
    MakeCalibrationFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant));
        const size_t pixels = size_t(c.sensor.width) * c.sensor.height;
        std::vector<uint8_t> offsets(2 * pixels);
        for (auto& o : offsets)
            o = uint8_t(random() % 96);
        std::vector<uint16_t> gains(pixels);
        for (auto& g : gains) // 10-bit values stay below 1024
            g = uint16_t(c.gainBits == 10 ? 500 + random() % 524 : 700 + random() % 1400);
        CalibrationWriter file;
        file.Record(1, 2, uint32_t(pixels), 8, offsets);
        if (c.gainBits == 10)
            file.Record(2, 1, uint32_t(pixels / 4 * 5), 10, CalibrationWriter::Packed(gains, 10));
        else
            file.Record(2, 1, uint32_t(pixels * 2), 16, CalibrationWriter::Words(gains));
        WriteFile(CalibrationFolder() + kOsPathSeparator + FileName(kLongNumberCamera), file);

        KvImageHandle image = nullptr;
        ASSERT_EQ(KV_SUCCESS, KvImageOpen(kLongNumberCamera, c.variant, &image));
        std::vector<uint8_t> map(pixels * 2);
        ASSERT_EQ(KV_SUCCESS, KvImageGetCorrectionBuffer(image, 0, KV_CORRECT_GAIN, map.data(), uint32_t(map.size())));
        EXPECT_EQ(CalibrationWriter::Words(gains), map);

        for (uint32_t flags : {0u, 1u, 3u, 7u}) {
            // Left edges of both parities: variant 3 takes each column's reference by its parity.
            const uint32_t left = flags == 3 ? 16 : 17;
            const ReferenceWindow w = {left, 8, c.sensor.width - 40, c.sensor.height - 20, flags, 100, -20};
            std::vector<uint8_t> raw(size_t(w.width + c.sensor.referenceColumns) * w.height);
            for (auto& b : raw)
                b = uint8_t(random());
            const std::vector<uint8_t> expected =
                ReferenceCorrect(c.sensor, w, raw.data(), offsets.data() + pixels, gains.data());
            std::vector<uint8_t> out(expected.size());
            ASSERT_EQ(KV_SUCCESS, KvImageCorrectData(image, raw.data(), out.data(), 1, 0, w.repairRow, w.left, w.top,
                                                     w.width, w.height, w.flags, w.lowerRowsOffset));
            size_t first = 0;
            while (first < out.size() && out[first] == expected[first])
                ++first;
            EXPECT_EQ(out.size(), first) << "flags " << flags << ": first difference at window pixel " << first
                                         << ", expected " << int(expected[first]) << ", actual " << int(out[first]);
        }
        EXPECT_EQ(KV_SUCCESS, KvImageClose(image));
    }
}

} // namespace
} // namespace image_exports
