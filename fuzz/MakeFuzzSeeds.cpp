// Writes the seed corpus of the fuzz targets, or with --check compares it with the committed one.
//   make_fuzz_seeds [--check] CORPUS_DIR
#include "CalibrationWriter.h"
#include "ClProtocol.h"
#include "ElfTestImage.h"
#include "SimInfoBlock.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Seed {
    const char* target;
    const char* name;
    Bytes bytes;
};

Bytes Ramp(size_t n, int step = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * step);
    return b;
}

std::vector<uint16_t> Values(size_t n, uint16_t top)
{
    std::vector<uint16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint16_t>(i * 37 % (top + 1u));
    return v;
}

std::vector<Seed> MakeSeeds()
{
    std::vector<Seed> seeds;
    // Calibration files of a 16 x 4 sensor: every record type and storage form.
    seeds.push_back({"fuzz_calibration_file", "plain.ccf",
                     CalibrationWriter()
                         .Record(1, 2, 64, 8, Ramp(128))
                         .Record(2, 1, 128, 16, CalibrationWriter::Words(Values(64, 2047)))
                         .Record(3, 3, 16, 8, Ramp(48, 5))
                         .Bytes()});
    seeds.push_back({"fuzz_calibration_file", "packed.ccf",
                     CalibrationWriter()
                         .Record(2, 1, 80, 10, CalibrationWriter::Packed(Values(64, 1023), 10))
                         .Record(2, 1, 96, 12, CalibrationWriter::Packed(Values(64, 4095), 12))
                         .Record(2, 1, 72, 9, CalibrationWriter::Packed(Values(64, 511), 9))
                         .Bytes()});
    seeds.push_back({"fuzz_calibration_file", "damaged.ccf",
                     CalibrationWriter("zor-ccf")
                         .Record(0, 1, 4, 8, Ramp(4))
                         .RawRecord(1, -32, 1, 64, 8, Ramp(16))
                         .RawRecord(2, 1 << 30, 0xFFFFFFFFu, 0x10000000u, 10, Ramp(10))
                         .Bytes()});

    // What a camera sends back: register bytes, busy status bytes, then ready.
    Bytes replies = {0x14, 0x80, 0x80, 0x00, 0x01};
    seeds.push_back({"fuzz_camera_replies", "answers.bin", replies});
    seeds.push_back({"fuzz_camera_replies", "busy.bin", Bytes(64, 0x80)});
    // A register byte, the 512 bytes of an information block (length word 504, then one that
    // claims more than a block holds), then the busy polls.
    for (uint16_t lengthWord : {504, 0xFFFF}) {
        Bytes reply = {0x14};
        Bytes block = Ramp(CL_INFO_WIRE_SIZE, 3);
        block[0] = static_cast<uint8_t>(lengthWord);
        block[1] = static_cast<uint8_t>(lengthWord >> 8);
        std::memcpy(block.data() + CL_INFO_SIGNATURE_OFFSET, "VINF", 5);
        reply.insert(reply.end(), block.begin(), block.end());
        reply.insert(reply.end(), {0x80, 0x80, 0x00});
        seeds.push_back({"fuzz_camera_replies", lengthWord == 504 ? "info_block.bin" : "info_block_long.bin", reply});
    }

    // Configuration files of the simulated camera: every key, and one with a bad line.
    const std::string config = "[device]\nmanufacturer = Bench\nversion = 3\nports = 3\n"
                               "[port1]\ncamera = class1\ncamera_number = 0x1267\nsensor_type = 5\n"
                               "hardware_revision = 2\nfirmware_version = 12\nmodel_code = 1\nconfig_code = 7\n"
                               "block_length = 600\nclock_10khz = 2000\nrow_overhead = 10\nrow_clocks = 100\n"
                               "clocks_per_tick = 8\nclass1_timing = 1, 2, 3\n"
                               "bias_gain0 = 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n"
                               "baud_rates = 0x1F\nport_id = bench\nbusy_polls = 3\nstatus_bits = 1\n"
                               "faults = no_answer, long_answer\n[port2]\ncamera = none\n";
    seeds.push_back({"fuzz_sim_config", "every-key.ini", Bytes(config.begin(), config.end())});
    const std::string bad = "[port0]\nfirmware_version = 300\n[port9\n";
    seeds.push_back({"fuzz_sim_config", "bad-line.ini", Bytes(bad.begin(), bad.end())});
    // Keys after a port section beyond the last port once reached past the port table.
    const std::string beyond = "[port99]\nsensor_type = 1\n";
    seeds.push_back({"fuzz_sim_config", "regression-section-beyond.ini", Bytes(beyond.begin(), beyond.end())});

    // Lines into the simulated camera: faults (2 bytes), then length-prefixed writes: the
    // information block read, a register write and read, and a block load.
    seeds.push_back({"fuzz_sim_line",
                     "frames.bin",
                     {0x00, 0x00, 10,   0x01, 0xBF, 0x01, 0x21, 0x01, 0x21, 0x01, 0x21, 0x01, 0x21, 10,   0x01, 0xBF,
                      0x01, 0x21, 0x05, 0x21, 0x01, 0x21, 0x01, 0x21, 4,    0x09, 0xAF, 0x0F, 0x21, 4,    0x1D, 0xBF,
                      0x03, 0x21, 2,    0x07, 0x61, 10,   0x01, 0xBF, 0x09, 0x21, 0x01, 0x21, 0x01, 0x21, 0x01, 0x21,
                      8,    0x0B, 0xAF, 0x03, 0x21, 0x09, 0xAF, 0x05, 0x21, 2,    0x01, 0x61, 2,    0x01, 0x61}});
    seeds.push_back({"fuzz_sim_line", "faults.bin", {0xFC, 0x03, 4, 0x09, 0xAF, 0x0F, 0x21, 2, 0x01, 0x61}});
    // Command 6 with nothing streamed before it once copied from an empty stream.
    seeds.push_back({"fuzz_sim_line", "regression-eeprom-without-data.bin", {0x00, 0x00, 4, 0x09, 0xAF, 0x0D, 0x21}});

    // Information blocks of the default simulated cameras (class 2, class 1 with its timing), then
    // parameter settings: id, 32-bit value.
    SimDeviceConfig defaults = SimDefaultConfig();
    for (size_t port = 0; port < defaults.ports.size() && port < 2; ++port) {
        uint8_t image[512];
        SimBuildInfoBlock(defaults.ports[port], image);
        Bytes input(image, image + sizeof image);
        const uint8_t settings[][5] = {{0, 0xE8, 0x03, 0, 0}, {2, 3, 0, 0, 0}, {7, 1, 0, 0, 0},
                                       {8, 0, 0, 0, 0},       {5, 9, 0, 0, 0}, {6, 0xFF, 0xFF, 0xFF, 0xFF}};
        for (const auto& setting : settings)
            input.insert(input.end(), setting, setting + 5);
        seeds.push_back({"fuzz_info_block", port == 0 ? "class2.bin" : "class1.bin", input});
    }

    // Configuration files: as the driver writes them, and as a hand might have edited them.
    auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
    seeds.push_back({"fuzz_configuration_file", "written.xml",
                     text("<Torvik-Configuration>\n  <Exposure>1900</Exposure>\n  <Period>2000</Period>\n"
                          "  <Gain>1</Gain>\n  <RecordMode>1</RecordMode>\n  <SyncInCfg>0</SyncInCfg>\n"
                          "  <ExpMode>0</ExpMode>\n  <PixGain>2</PixGain>\n  <ROIMode>1</ROIMode>\n"
                          "  <ROI-Y0>0</ROI-Y0>\n  <ROI-Y1>1023</ROI-Y1>\n  <TriggerInCfg>3</TriggerInCfg>\n"
                          "  <PostTriggerFrame>-1</PostTriggerFrame>\n</Torvik-Configuration>\n")});
    Bytes edited = text("<Torvik-Configuration>\r\n<Gain> +7 </Gain><PixGain>4</PixGain>\r\n<Exposure>99999999999");
    edited.insert(edited.end(), 600, '9');
    Bytes tail = text("</Exposure>\n<ROI-Y1>-12</ROI-Y1>\n</Torvik-Configuration>\n<Period>5</Period>\n");
    edited.insert(edited.end(), tail.begin(), tail.end());
    seeds.push_back({"fuzz_configuration_file", "edited.xml", edited});

    // Library files: an ELF image with a needed library, and PE headers at the offset the DOS header
    // names (an x86-64 DLL, and an offset beyond the file's end).
    seeds.push_back({"fuzz_library_file", "elf-needed.bin", ElfWithStringsAtASegmentBoundary()});
    Bytes pe(0x48, 0);
    pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = 0x40;
    const uint8_t peHeader[] = {'P', 'E', 0, 0, 0x64, 0x86};
    std::memcpy(pe.data() + 0x40, peHeader, sizeof peHeader);
    seeds.push_back({"fuzz_library_file", "pe-x64.bin", pe});
    pe.resize(0x40);
    pe[0x3E] = 0x10; // 0x00100040: far beyond the end
    seeds.push_back({"fuzz_library_file", "pe-offset-outside.bin", pe});
    return seeds;
}

bool ReadFile(const std::string& path, Bytes* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_fuzz_seeds [--check] CORPUS_DIR\n");
        return 2;
    }
    std::string root = argv[argc - 1];
    int differences = 0;
    for (const Seed& seed : MakeSeeds()) {
        std::string path = root + "/" + seed.target + "/" + seed.name;
        if (check) {
            Bytes committed;
            if (!ReadFile(path, &committed) || committed != seed.bytes) {
                std::fprintf(stderr, "%s differs from what make_fuzz_seeds writes\n", path.c_str());
                ++differences;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%d seed(s) differ\n", differences);
    return differences == 0 ? 0 : 1;
}
