// The kit's demo: everything an application does with a camera, through the driver's public API,
// on the simulated grabber that sits beside this program (clsersim), then a frame corrected
// with a calibration file made for the occasion.
//
//   kvdemo [--dir SERIALDIR] [--out OUTDIR]
#include "Kvcore.h"

#include "CalibrationWriter.h"
#include "KvNames.h"
#include "OsPlatform.h"
#include "PngWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The demo finds the simulated camera beside itself (Windows) or in the kit's lib folder (Linux).
std::string SimulatedCameraDirectory()
{
    char path[4096];
    if (!OsProgramDirectory(path, sizeof path))
        return ".";
    return kOsPathSeparator == '/' ? std::string(path) + "/../lib" : path;
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    return folder + kOsPathSeparator + name;
}

bool Report(const char* what, KvStatus status)
{
    if (status != KV_SUCCESS)
        std::printf("  %s: %s (%d)\n", what, KvStatusName(status), status);
    return status == KV_SUCCESS;
}

void ShowCamera(const KvCameraDescriptor& c)
{
    char size[24];
    std::snprintf(size, sizeof size, "%ux%u", c.width, c.height);
    std::printf("  %-6u %-10u %-5u %-7u %-10s %-8u %.60s\n", c.cameraKey, c.cameraNumber, c.sensorClass,
                c.sensorVariant, size, c.firmwareVersion, c.portIdentifier);
}

// Opens one camera, sets it up, records, reads its information block, closes it.
void ExerciseCamera(const KvCameraDescriptor& d)
{
    KvCameraHandle camera = nullptr;
    Clock::time_point start = Clock::now();
    KvStatus status = KvOpenCamera(d.cameraKey, &camera);
    if (!Report("open", status))
        return;
    std::printf("Camera %u (key %u): opened in %.0f ms\n", d.cameraNumber, d.cameraKey, MillisecondsSince(start));

    int32_t info[KV_INFO_CLASS1_FLAG + 1] = {};
    for (int32_t item = 0; item <= KV_INFO_CLASS1_FLAG; ++item) {
        int32_t second = 0;
        if (KvGetCameraInfo(camera, item, &info[item], &second) != KV_SUCCESS)
            info[item] = -1;
    }
    std::printf("  class %d, variant %d, %dx%d, firmware %d, calibration file %s, row masks %s\n",
                info[KV_INFO_SENSOR_CLASS], info[KV_INFO_SENSOR_VARIANT], info[KV_INFO_WIDTH], info[KV_INFO_HEIGHT],
                info[KV_INFO_FIRMWARE_VERSION], info[KV_INFO_CALIBRATION_FILE] == 1 ? "present" : "absent",
                info[KV_INFO_ROW_MASK_SUPPORT] == 1 ? "supported" : "not supported");

    struct Setting {
        uint32_t id;
        uint32_t value;
    };
    const uint32_t lastRow = d.height > 200 ? d.height - 101 : d.height - 1;
    const Setting settings[] = {{KV_PARAM_PERIOD, 20000},
                                {KV_PARAM_EXPOSURE, 5000},
                                {KV_PARAM_GAIN, 1},
                                {KV_PARAM_ROI_Y0, 100},
                                {KV_PARAM_ROI_Y1, lastRow}};
    std::printf("  set");
    bool ok = true;
    for (const Setting& s : settings) {
        std::printf(" %s=%u", KvParameterName(s.id), s.value);
        status = KvSetParameter(camera, static_cast<int32_t>(s.id), s.value, 0);
        if (status != KV_SUCCESS) {
            std::printf(" (%s)", KvStatusName(status));
            ok = false;
        }
    }
    uint32_t overlap = 0;
    if (KvGetParameter(camera, KV_PARAM_OVERLAP_ROW, &overlap, nullptr) == KV_SUCCESS)
        std::printf("; overlap row %u", overlap);
    std::printf("%s\n", ok ? "" : " - some settings refused");

    std::printf("  recording:");
    for (int32_t command : {KV_CMD_START, KV_CMD_TRIGGER, KV_CMD_STOP}) {
        status = KvSendCommand(camera, command);
        std::printf(" %s %s", KvCommandName(command), status == KV_SUCCESS ? "ok" : KvStatusName(status));
    }
    int32_t cameraStatus = 0;
    if (KvGetStatus(camera, &cameraStatus) == KV_SUCCESS)
        std::printf("; status bit %d", cameraStatus);
    std::printf("\n");

    uint8_t block[512] = {};
    status = KvReadWriteEEPROM(camera, 0, block, sizeof block);
    if (status == KV_SUCCESS) {
        uint32_t number = 0;
        std::memcpy(&number, block + 8, 4);
        std::printf("  EEPROM information block: 512 bytes, signature \"%.4s\", camera number %u\n",
                    reinterpret_cast<const char*>(block + 2), number);
    } else {
        Report("EEPROM read", status);
    }
    Report("close", KvCloseCamera(camera));
}

// The calibration file name of a camera number, as the driver looks for it.
std::string CalibrationFileName(uint32_t cameraNumber)
{
    char name[64];
    if (cameraNumber < 1000000u)
        std::snprintf(name, sizeof name, "vemto_tq_%08u.dat", cameraNumber);
    else
        std::snprintf(name, sizeof name, "vemto_%02u_%04u_%04u.dat", cameraNumber / 100000000u,
                      cameraNumber / 10000u % 10000u, cameraNumber % 10000u);
    return name;
}

// A scene the eye can judge: soft rings over a gradient, 0..255.
uint8_t Scene(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    double dx = (x - width / 2.0) / width, dy = (y - height / 2.0) / height;
    double r = std::sqrt(dx * dx + dy * dy);
    double v = 110 + 70 * std::cos(r * 40) * std::exp(-r * 2.5) + 60.0 * x / width;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Makes a calibration file with fixed-pattern offsets and a vignetting gain map, a raw frame that
// carries both, corrects it, and writes the two images.
int DemonstrateCorrection(const KvCameraDescriptor& d, const std::string& outDir)
{
    const uint32_t width = d.width, height = d.height;
    const bool reference = d.sensorVariant == 3;
    const uint32_t referenceColumns = reference ? KV_REFERENCE_COLUMNS : 0;
    const size_t pixels = static_cast<size_t>(width) * height;

    std::vector<uint8_t> offsets(pixels);
    std::vector<uint16_t> gains(pixels);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            uint32_t pattern = (x * 37 % 11) + ((x * 2654435761u ^ y * 40503u) >> 28); // column stripes, pixel noise
            offsets[i] = static_cast<uint8_t>(reference ? 48 + pattern : 4 + pattern);
            double dx = (x - width / 2.0) / width, dy = (y - height / 2.0) / height;
            gains[i] = static_cast<uint16_t>(1024 * (1.0 + 0.9 * (dx * dx + dy * dy)));
        }
    }

    // The driver finds calibration files in <ZORCOMMON>/CameraFiles when no registry value names
    // a folder: the demo points this process there.
    std::string common = InFolder(outDir, "calibration");
    std::string cameraFiles = InFolder(common, "CameraFiles");
    OsMakeFolder(common.c_str());
    OsMakeFolder(cameraFiles.c_str());
    OsSetEnvironment("ZORCOMMON", common.c_str());
    // Offsets stored a byte per pixel, gains packed twelve bits per pixel (1024 is a gain of 1, so
    // the ten-bit form cannot hold the gains above 1 that a vignetting map needs).
    CalibrationWriter file;
    file.Record(1, 1, static_cast<uint32_t>(pixels), 8, offsets);
    std::vector<uint8_t> packedGains = CalibrationWriter::Packed(gains, 12);
    file.Record(2, 1, static_cast<uint32_t>(packedGains.size()), 12, packedGains);
    std::string calibrationPath = InFolder(cameraFiles, CalibrationFileName(d.cameraNumber));
    if (!file.WriteTo(calibrationPath)) {
        std::printf("  cannot write %s\n", calibrationPath.c_str());
        return 1;
    }
    std::printf("Correction of camera %u (variant %u, %ux%u):\n  calibration file %s\n", d.cameraNumber,
                d.sensorVariant, width, height, calibrationPath.c_str());

    // Raw pixels = what the sensor adds to the scene: its dark level per pixel, its gain per pixel,
    // and for variant 3 a per-row level that the reference columns measure.
    const size_t rowBytes = referenceColumns + width;
    std::vector<uint8_t> raw(rowBytes * height), rawView(pixels), corrected(pixels);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t level = static_cast<uint8_t>(reference ? 20 + (y * 7 % 9) : 0);
        uint8_t* row = raw.data() + y * rowBytes;
        std::memset(row, level, referenceColumns);
        for (uint32_t x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            double scene = Scene(x, y, width, height) * 1024.0 / gains[i];
            double value = reference ? level + offsets[i] - 48 + scene * 1024.0 / 1060.0
                                     : offsets[i] + scene * (256.0 - offsets[i]) / 256.0;
            row[referenceColumns + x] = static_cast<uint8_t>(value > 255 ? 255 : value + 0.5);
            rawView[i] = row[referenceColumns + x];
        }
    }

    KvImageHandle image = nullptr;
    KvStatus status = KvImageOpen(d.cameraNumber, static_cast<int32_t>(d.sensorVariant), &image);
    if (!Report("KvImageOpen", status))
        return 1;
    const uint32_t flags = KV_CORRECT_OFFSET | KV_CORRECT_GAIN;
    status = KvImageCorrectData(image, raw.data(), corrected.data(), 0, 0, 0, 0, 0, width, height, flags, 0);
    const int frames = 50;
    Clock::time_point start = Clock::now();
    for (int n = 0; n < frames && status == KV_SUCCESS; ++n)
        status = KvImageCorrectData(image, raw.data(), corrected.data(), 0, 0, 0, 0, 0, width, height, flags, 0);
    double ms = MillisecondsSince(start);
    KvImageClose(image);
    if (!Report("KvImageCorrectData", status))
        return 1;
    std::printf("  %d full frames corrected in %.0f ms: %.0f frames/s (%.2f ns per pixel)\n", frames, ms,
                frames * 1000.0 / ms, ms * 1e6 / (frames * static_cast<double>(pixels)));

    double error = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            error += std::fabs(corrected[static_cast<size_t>(y) * width + x] - Scene(x, y, width, height));
    std::printf(
        "  mean difference from the scene: raw %.1f levels, corrected %.1f levels\n",
        [&] {
            double e = 0;
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    e += std::fabs(rawView[static_cast<size_t>(y) * width + x] - Scene(x, y, width, height));
            return e / pixels;
        }(),
        error / pixels);

    std::string rawPng = InFolder(outDir, "raw.png"), correctedPng = InFolder(outDir, "corrected.png"), why;
    if (!WriteGreyPng(rawPng, rawView.data(), width, height, &why) ||
        !WriteGreyPng(correctedPng, corrected.data(), width, height, &why)) {
        std::printf("  cannot write the images: %s\n", why.c_str());
        return 1;
    }
    std::printf("  raw image       %s\n  corrected image %s\n", rawPng.c_str(), correctedPng.c_str());
    return 0;
}

// The help names the simulated camera's file and folder as the running platform's kit has them.
std::string Usage()
{
    const bool windows = kOsPathSeparator == '\\';
    return std::string("Usage: kvdemo [--dir SERIALDIR] [--out OUTDIR]\n"
                       "Discovers the cameras of the serial libraries in SERIALDIR (default: ") +
           (windows ? "this program's folder" : "the kit's lib folder beside this program's bin folder") + ", where " +
           kOsLibraryPrefix + "clsersim" + kOsLibrarySuffix +
           " sits),\nopens, sets up, records with and closes each, then corrects a frame and writes raw.png and\n"
           "corrected.png into OUTDIR (default: the current folder).\n";
}

// Discovery in as much room as it takes: the driver says how many descriptors it wrote, so a
// list that fills all the room given is asked for again with twice the room.
KvStatus DiscoverAll(const std::string& directory, std::vector<KvCameraDescriptor>* cameras)
{
    for (size_t room = 32;; room *= 2) {
        cameras->assign(room, KvCameraDescriptor{});
        uint32_t count = static_cast<uint32_t>(room);
        KvStatus status = KvEnumCameras(directory.c_str(), cameras->data(), &count);
        if (status != KV_SUCCESS || count < room) {
            cameras->resize(status == KV_SUCCESS ? count : 0);
            return status;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing runs and no file is written until the whole command line is understood.
    std::string serialDirectory = SimulatedCameraDirectory(), outDir = ".";
    for (int i = 1; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        }
        bool takesValue = std::strcmp(argv[i], "--dir") == 0 || std::strcmp(argv[i], "--out") == 0;
        if (!takesValue || i + 1 >= argc) {
            std::fprintf(stderr, "kvdemo: %s '%s'\n%s", takesValue ? "a value is missing after" : "unknown argument",
                         argv[i], Usage().c_str());
            return 2;
        }
        (std::strcmp(argv[i], "--dir") == 0 ? serialDirectory : outDir) = argv[i + 1];
    }
    OsMakeFolder(outDir.c_str());

    uint16_t major = 0, minor = 0;
    KvGetVersion(&major, &minor);
    std::printf("Torvik camera kit demo: Kvcore %u.%u\n", major, minor);
    std::printf("Serial directory: %s\n", serialDirectory.c_str());

    std::vector<KvCameraDescriptor> cameras;
    Clock::time_point start = Clock::now();
    KvStatus status = DiscoverAll(serialDirectory, &cameras);
    if (!Report("KvEnumCameras", status))
        return 1;
    const uint32_t count = static_cast<uint32_t>(cameras.size());
    std::printf("Discovery: %u camera(s) in %.0f ms\n", count, MillisecondsSince(start));
    if (count == 0) {
        std::printf("No camera found: is the simulated camera (clsersim) in %s?\n", serialDirectory.c_str());
        return 1;
    }
    std::printf("  %-6s %-10s %-5s %-7s %-10s %-8s %s\n", "key", "number", "class", "variant", "size", "firmware",
                "port");
    for (uint32_t i = 0; i < count; ++i)
        ShowCamera(cameras[i]);

    for (uint32_t i = 0; i < count; ++i)
        ExerciseCamera(cameras[i]);

    // Variant 3 shows every stage of the correction; otherwise the first camera will do.
    const KvCameraDescriptor* chosen = &cameras[0];
    for (uint32_t i = 0; i < count; ++i)
        if (cameras[i].sensorVariant == 3)
            chosen = &cameras[i];
    return DemonstrateCorrection(*chosen, outDir);
}
