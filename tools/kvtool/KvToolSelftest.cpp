// kvtool selftest: a check of a connected camera that changes nothing, for support to ask a
// customer for. Every check reads; the only writes are parameters set to the value they hold,
// sent in an order that leaves the camera's registers as the open left them. The EEPROM is
// only ever read.
#include "ClProtocol.h"
#include "KvTool.h"
#include "KvToolJson.h"

#include "KvNames.h"
#include "OsPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace {

struct SelftestCheck {
    const char* name; // camelCase: the same word in the text report and in JSON
    bool passed;
    std::string detail;
};

// The EEPROM read hands out at most 504 bytes; the rest of the buffer keeps its filling, so two
// reads compare equal only when they handed out the same bytes.
constexpr size_t kBlockSize = 512;
constexpr uint8_t kBlockFill = 0xA5;
constexpr size_t kFieldsEnd = 0x16; // the identification fields end here
constexpr uint32_t kUnreadableRegister2 = 0x80;

uint32_t SelftestWord(const uint8_t* block, size_t offset)
{
    return block[offset] | (static_cast<uint32_t>(block[offset + 1]) << 8);
}

uint32_t SelftestLong(const uint8_t* block, size_t offset)
{
    return SelftestWord(block, offset) | (SelftestWord(block, offset + 2) << 16);
}

int32_t SelftestInfo(KvCameraHandle camera, int32_t item)
{
    int32_t value = -1, second = 0;
    if (KvGetCameraInfo(camera, item, &value, &second) != KV_SUCCESS)
        return -1;
    return value;
}

// Appends "what" to a list of findings separated by "; ".
void SelftestNote(std::string* list, const std::string& what)
{
    *list += (list->empty() ? "" : "; ") + what;
}

// "VINF" and a 0 byte at byte 2, in any case: the driver's own test of a block.
SelftestCheck CheckSignature(KvStatus status, const uint8_t* block)
{
    if (status != KV_SUCCESS)
        return {"signature", false, "EEPROM read failed: " + KvToolStatusText(status)};
    std::string problem = KvToolBlockSignatureProblem(block, kBlockSize);
    if (!problem.empty())
        return {"signature", false, problem};
    return {"signature", true, "\"VINF\" at byte 2 of the information block"};
}

// The information items against the block they were taken from at open, and against each other.
SelftestCheck CheckInformation(KvCameraHandle camera, uint32_t key, KvStatus status, const uint8_t* block)
{
    uint32_t length = SelftestWord(block, 0);
    if (status != KV_SUCCESS)
        return {"information", false, "no information block to compare: the EEPROM read failed"};
    if (length < kFieldsEnd)
        return {"information", false,
                "the information block's length word is " + std::to_string(length) + ": it lacks the camera's fields"};
    int32_t sensorClass = SelftestWord(block, CL_INFO_SENSOR_TYPE_OFFSET) == CL_SENSOR_TYPE_CLASS1 ? 1 : 2;
    int32_t variant = sensorClass == 1 ? 1 : SelftestWord(block, CL_INFO_HARDWARE_REVISION_OFFSET) != 0 ? 3 : 2;
    int32_t firmware = SelftestInfo(camera, KV_INFO_FIRMWARE_VERSION);
    bool rowMasks = (sensorClass == 1 && firmware >= 8) || (sensorClass == 2 && firmware >= 19);
    const struct {
        int32_t item;
        int32_t expected;
    } kExpected[] = {
        {KV_INFO_CAMERA_KEY, static_cast<int32_t>(key)},
        {KV_INFO_SENSOR_CLASS, sensorClass},
        {KV_INFO_MODEL_CODE, block[CL_INFO_MODEL_CODE_OFFSET]},
        {KV_INFO_CAMERA_NUMBER, static_cast<int32_t>(SelftestLong(block, CL_INFO_CAMERA_NUMBER_OFFSET))},
        {KV_INFO_CONFIG_CODE, static_cast<int32_t>(SelftestWord(block, CL_INFO_CONFIG_CODE_OFFSET))},
        {KV_INFO_WIDTH, variant == 1   ? 1280
                        : variant == 2 ? 2320
                                       : 2288},
        {KV_INFO_HEIGHT, sensorClass == 1 ? 1024 : 1728},
        {KV_INFO_ROW_MASK_SUPPORT, rowMasks ? 1 : 0},
        {KV_INFO_SENSOR_VARIANT, variant},
        {KV_INFO_RESERVED, 0},
        {KV_INFO_REFERENCE_COLUMNS, variant == 3 ? KV_REFERENCE_COLUMNS : 0},
        {KV_INFO_CLASS1_FLAG, sensorClass == 1 ? 1 : 0},
    };
    std::string wrong;
    for (const auto& e : kExpected) {
        int32_t value = SelftestInfo(camera, e.item);
        if (value != e.expected)
            SelftestNote(&wrong, std::string(KvInfoItemJsonKey(e.item)) + " is " + std::to_string(value) +
                                     ", the block gives " + std::to_string(e.expected));
    }
    if (!wrong.empty())
        return {"information", false, wrong};
    return {"information", true,
            "camera " + std::to_string(static_cast<uint32_t>(SelftestInfo(camera, KV_INFO_CAMERA_NUMBER))) +
                ", class " + std::to_string(sensorClass) + ", variant " + std::to_string(variant) +
                ": the information items match the block"};
}

// The EEPROM read carries the live values of registers 2 and 3: the trigger-input register the
// driver wrote at open, and the firmware version discovery read.
SelftestCheck CheckRegisters(KvCameraHandle camera, KvStatus status, const uint8_t* block)
{
    if (status != KV_SUCCESS)
        return {"registers", false, "no register values: the EEPROM read failed"};
    uint32_t trigger = SelftestWord(block, CL_INFO_LIVE_REGISTER2_OFFSET);
    uint32_t version = SelftestWord(block, CL_INFO_LIVE_REGISTER3_OFFSET);
    uint32_t triggerInCfg = 0;
    KvGetParameter(camera, KV_PARAM_TRIGGER_IN_CFG, &triggerInCfg, nullptr);
    uint32_t expected = triggerInCfg == 0 ? 1 : triggerInCfg <= 2 ? 5 : 0;
    int32_t firmware = SelftestInfo(camera, KV_INFO_FIRMWARE_VERSION);
    std::string wrong;
    if (trigger == kUnreadableRegister2)
        SelftestNote(&wrong, "register 2 could not be read");
    else if (trigger != expected)
        SelftestNote(&wrong, "register 2 holds " + std::to_string(trigger) + ", TriggerInCfg " +
                                 std::to_string(triggerInCfg) + " writes " + std::to_string(expected));
    if (static_cast<int32_t>(version) != firmware)
        SelftestNote(&wrong, "register 3 (firmware) reads " + std::to_string(version) + ", discovery read " +
                                 std::to_string(firmware));
    if (!wrong.empty())
        return {"registers", false, wrong};
    return {"registers", true,
            "register 2 = " + std::to_string(trigger) + " (TriggerInCfg " + std::to_string(triggerInCfg) +
                "), register 3 = firmware " + std::to_string(version)};
}

// Ranges that follow other settings: the driver keeps a value such a range left behind
// (Exposure below a lowered Period, a default Period below the readout time of all rows), and
// OverlapRow is computed from those two. Every other range is fixed for the camera.
bool RangeFollowsSettings(uint32_t id)
{
    return id == KV_PARAM_EXPOSURE || id == KV_PARAM_PERIOD || id == KV_PARAM_OVERLAP_ROW;
}

SelftestCheck CheckRanges(KvCameraHandle camera)
{
    std::string wrong, kept;
    for (uint32_t id = 0; id < KV_PARAM_COUNT; ++id) {
        uint32_t minimum = 0, maximum = 0, value = 0;
        const char* name = KvParameterName(id);
        KvStatus status = KvGetParameterAttribute(camera, id, &minimum, &maximum);
        if (status != KV_SUCCESS) {
            SelftestNote(&wrong, std::string(name) + ": no range: " + KvToolStatusText(status));
            continue;
        }
        if (minimum > maximum)
            SelftestNote(&wrong, std::string(name) + ": minimum " + std::to_string(minimum) + " above maximum " +
                                     std::to_string(maximum));
        if (id == KV_PARAM_ROW_MASK)
            continue; // a buffer of rows, not a number in the range
        status = KvGetParameter(camera, id, &value, nullptr);
        // OverlapRow exists only on class 2 while exposure and readout overlap.
        if (id == KV_PARAM_OVERLAP_ROW && status == KV_ERROR_NOT_AVAILABLE)
            continue;
        if (status != KV_SUCCESS) {
            SelftestNote(&wrong, std::string(name) + " cannot be read: " + KvToolStatusText(status));
            continue;
        }
        if (value >= minimum && value <= maximum)
            continue;
        std::string what = std::string(name) + " " + std::to_string(value) + " outside " + std::to_string(minimum) +
                           ".." + std::to_string(maximum);
        SelftestNote(RangeFollowsSettings(id) ? &kept : &wrong, what);
    }
    if (!wrong.empty())
        return {"ranges", false, wrong};
    if (!kept.empty())
        return {"ranges", true,
                "no range has its minimum above its maximum; outside the present range, as the "
                "driver keeps such values: " +
                    kept};
    return {"ranges", true, "every range holds its present value, its minimum at or below its maximum"};
}

// Sets a writable parameter to the value it holds and reads it back. A value outside its present
// range is not sent: the driver would refuse it, and the camera keeps running with it.
void ReadBack(KvCameraHandle camera, uint32_t id, std::string* wrong, std::string* skipped, uint32_t height)
{
    const char* name = KvParameterName(id);
    if (id == KV_PARAM_ROW_MASK) {
        std::unique_ptr<uint8_t[]> before(new uint8_t[height + 1]()), after(new uint8_t[height + 1]());
        KvStatus status = KvGetParameter(camera, id, before.get(), nullptr);
        if (status == KV_SUCCESS)
            status = KvToolSetRowMask(camera, before.get());
        if (status == KV_SUCCESS)
            status = KvGetParameter(camera, id, after.get(), nullptr);
        if (status != KV_SUCCESS)
            SelftestNote(wrong, std::string(name) + ": " + KvToolStatusText(status));
        else if (std::memcmp(before.get(), after.get(), height) != 0)
            SelftestNote(wrong, std::string(name) + " reads back " + KvToolDescribeRowMask(after.get(), height) +
                                    " after " + KvToolDescribeRowMask(before.get(), height));
        return;
    }
    uint32_t value = 0, minimum = 0, maximum = 0, after = 0;
    KvStatus status = KvGetParameter(camera, id, &value, nullptr);
    if (status == KV_SUCCESS)
        status = KvGetParameterAttribute(camera, id, &minimum, &maximum);
    if (status != KV_SUCCESS) {
        SelftestNote(wrong, std::string(name) + ": " + KvToolStatusText(status));
        return;
    }
    if (value < minimum || value > maximum) {
        *skipped += (skipped->empty() ? "" : ", ") + std::string(name);
        return;
    }
    status = KvSetParameter(camera, static_cast<int32_t>(id), value, 0);
    if (status == KV_SUCCESS)
        status = KvGetParameter(camera, id, &after, nullptr);
    if (status != KV_SUCCESS)
        SelftestNote(wrong, std::string(name) + "=" + std::to_string(value) + ": " + KvToolStatusText(status));
    else if (after != value)
        SelftestNote(wrong,
                     std::string(name) + " reads back " + std::to_string(after) + " after " + std::to_string(value));
}

SelftestCheck CheckReadBack(KvCameraHandle camera)
{
    uint32_t height = KvToolCameraHeight(camera), roiMode = 0;
    KvGetParameter(camera, KV_PARAM_ROI_MODE, &roiMode, nullptr);
    // A RowMask set sends the row list and then the row range 0..rows-1. The open sends them
    // only in ROIMode 1, as its last region setting; in ROIMode 0 it sends ROI-Y0..ROI-Y1 and no
    // row list, so a mask sent there would leave the camera with a row list it never had.
    std::vector<uint32_t> order;
    for (uint32_t id = 0; id < KV_PARAM_COUNT; ++id)
        if (id != KV_PARAM_ROW_MASK && !KvParameterIsReadOnly(id))
            order.push_back(id);
    if (roiMode == 1)
        order.push_back(KV_PARAM_ROW_MASK);
    std::string wrong, skipped, names;
    for (uint32_t id : order) {
        std::string before = skipped;
        ReadBack(camera, id, &wrong, &skipped, height);
        if (skipped == before)
            names += (names.empty() ? "" : ", ") + std::string(KvParameterName(id));
    }
    if (!wrong.empty())
        return {"readback", false, wrong};
    std::string detail = "set to the present value and read back: " + names;
    if (roiMode != 1)
        detail += "; RowMask not sent in ROIMode 0";
    if (!skipped.empty())
        detail += "; not set, being outside the present range: " + skipped;
    return {"readback", true, detail};
}

SelftestCheck CheckStatus(KvCameraHandle camera)
{
    int32_t status = -1;
    KvStatus result = KvGetStatus(camera, &status);
    if (result != KV_SUCCESS)
        return {"status", false, "KvGetStatus failed: " + KvToolStatusText(result)};
    if (status != 0)
        return {"status", false,
                "status " + std::to_string(status) + ": the camera did not answer, or reports status bit 0 set"};
    return {"status", true, "status 0"};
}

SelftestCheck CheckRepeat(KvStatus first, const uint8_t* block, KvStatus second, const uint8_t* again)
{
    if (first != KV_SUCCESS || second != KV_SUCCESS)
        return {"eepromRepeat", false,
                "EEPROM reads returned " + KvToolStatusText(first) + " and " + KvToolStatusText(second)};
    for (size_t i = 0; i < kBlockSize; ++i) {
        if (block[i] != again[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "the two reads differ first at byte %u: %02X, then %02X",
                          static_cast<unsigned>(i), block[i], again[i]);
            return {"eepromRepeat", false, text};
        }
    }
    return {"eepromRepeat", true,
            "two reads gave the same " + std::to_string(SelftestWord(block, 0) < 504 ? SelftestWord(block, 0) : 504) +
                " bytes"};
}

// What the configuration file must hold after the close: the kept parameters, read before it.
using KeptValues = std::vector<std::pair<std::string, int32_t>>; // "<Exposure>" and its value

KeptValues ReadKeptValues(KvCameraHandle camera)
{
    static const uint32_t kKept[] = {KV_PARAM_EXPOSURE,    KV_PARAM_PERIOD,         KV_PARAM_GAIN,
                                     KV_PARAM_RECORD_MODE, KV_PARAM_SYNC_IN_CFG,    KV_PARAM_EXP_MODE,
                                     KV_PARAM_PIX_GAIN,    KV_PARAM_ROI_MODE,       KV_PARAM_ROI_Y0,
                                     KV_PARAM_ROI_Y1,      KV_PARAM_TRIGGER_IN_CFG, KV_PARAM_POST_TRIGGER_FRAME};
    KeptValues kept;
    for (uint32_t id : kKept) {
        uint32_t value = 0;
        KvGetParameter(camera, id, &value, nullptr);
        // The file writes each value as a signed decimal number.
        kept.emplace_back("<" + std::string(KvParameterName(id)) + ">", static_cast<int32_t>(value));
    }
    return kept;
}

// Closes the camera and checks that the close wrote its configuration file anew, with the values
// the camera held. The write time tells a file written now from one written before. The system
// stamps files from a coarse clock (milliseconds), so a file written shortly before the close can
// carry the same time as the close's own write: an existing file is first dated an hour back.
SelftestCheck CheckConfigurationFile(KvToolCamera* camera)
{
    int32_t number = SelftestInfo(camera->handle, KV_INFO_CAMERA_NUMBER);
    KeptValues kept = ReadKeptValues(camera->handle);
    char directory[OS_PATH_SIZE] = {}, name[24] = {}, path[OS_PATH_SIZE] = {};
    std::snprintf(name, sizeof name, "%010u.xml", static_cast<uint32_t>(number));
    bool located =
        OsConfigurationDirectory(directory, sizeof directory) && OsJoinPath(path, sizeof path, directory, name);
    std::error_code error;
    std::filesystem::file_time_type before{};
    bool existed = located && std::filesystem::exists(path, error);
    if (existed) {
        before = std::filesystem::last_write_time(path, error) - std::chrono::hours(1);
        std::filesystem::last_write_time(path, before, error);
        if (error)
            before = std::filesystem::last_write_time(path, error);
    }

    KvStatus status = KvCloseCamera(camera->handle);
    camera->handle = nullptr;
    if (status != KV_SUCCESS)
        return {"configFile", false, "KvCloseCamera failed: " + KvToolStatusText(status)};
    if (!located)
        return {"configFile", false, "the configuration folder cannot be named (KVCORE_CONFIG_DIR, or the default)"};
    std::ifstream file(path);
    if (!file)
        return {"configFile", false, std::string(path) + " was not written at the close"};
    if (existed && std::filesystem::last_write_time(path, error) == before)
        return {"configFile", false, std::string(path) + " was not rewritten at the close"};
    std::string line, wrong;
    std::vector<bool> found(kept.size(), false);
    while (std::getline(file, line)) {
        for (size_t i = 0; i < kept.size(); ++i) {
            size_t at = line.find(kept[i].first);
            if (at == std::string::npos)
                continue;
            found[i] = true;
            std::string shown = line.substr(at + kept[i].first.size());
            shown = shown.substr(0, shown.find('<'));
            if (shown != std::to_string(kept[i].second))
                SelftestNote(&wrong,
                             kept[i].first + " holds " + shown + ", the camera " + std::to_string(kept[i].second));
        }
    }
    for (size_t i = 0; i < found.size(); ++i)
        if (!found[i])
            SelftestNote(&wrong, kept[i].first + " is missing");
    if (!wrong.empty())
        return {"configFile", false, std::string(path) + ": " + wrong};
    return {"configFile", true, std::string(path) + " written at the close with the camera's settings"};
}

KvJson ReportJson(uint32_t key, int32_t number, const std::vector<SelftestCheck>& checks)
{
    KvJson failedChecks = KvJson::array(), list = KvJson::array();
    for (const SelftestCheck& c : checks) {
        if (!c.passed)
            failedChecks.push_back(c.name);
        list.push_back({{"name", c.name}, {"passed", c.passed}, {"detail", c.detail}});
    }
    return KvJson{{"cameraKey", key},
                  {"cameraNumber", static_cast<uint32_t>(number)},
                  {"passed", failedChecks.empty()},
                  {"failedChecks", failedChecks},
                  {"checks", list}};
}

} // namespace

KvToolSelftestReport KvToolRunSelftest(const KvToolOptions& options, uint32_t key)
{
    KvToolSelftestReport report;
    KvToolCamera camera;
    report.code = KvToolOpenKey(options, key, &camera.handle, &report.error);
    if (report.code != kExitOk)
        return report;
    int32_t number = SelftestInfo(camera.handle, KV_INFO_CAMERA_NUMBER);

    uint8_t block[kBlockSize], again[kBlockSize];
    std::memset(block, kBlockFill, sizeof block);
    std::memset(again, kBlockFill, sizeof again);
    KvStatus first = KvReadWriteEEPROM(camera.handle, 0, block, sizeof block);
    KvStatus second = KvReadWriteEEPROM(camera.handle, 0, again, sizeof again);

    std::vector<SelftestCheck> checks;
    checks.push_back(CheckSignature(first, block));
    checks.push_back(CheckInformation(camera.handle, key, first, block));
    checks.push_back(CheckRegisters(camera.handle, first, block));
    checks.push_back(CheckRanges(camera.handle));
    checks.push_back(CheckReadBack(camera.handle));
    checks.push_back(CheckStatus(camera.handle));
    checks.push_back(CheckRepeat(first, block, second, again));
    checks.push_back(CheckConfigurationFile(&camera));

    report.document = ReportJson(key, number, checks);
    for (const SelftestCheck& c : checks) {
        if (!c.passed && report.error.empty()) {
            report.code = kExitFailure;
            report.error = std::string("selftest failed: ") + c.name + ": " + c.detail;
        }
    }
    return report;
}

int KvToolSelftest(const KvToolOptions& options)
{
    if (options.args.size() != 1)
        return KvToolError(kExitUsage, "usage: kvtool selftest KEY [--json]");
    uint32_t key = 0;
    if (!KvToolParseU32(options.args[0], &key))
        return KvToolError(kExitUsage, "'%s' is not a camera key (kvtool enum lists the keys)",
                           options.args[0].c_str());
    KvToolSelftestReport report = KvToolRunSelftest(options, key);
    if (report.document.is_null())
        return KvToolError(report.code, "%s", report.error.c_str());
    if (options.json) {
        KvToolPrintJson(report.document);
        return report.code;
    }
    std::printf("selftest of camera %u (key %u)\n", report.document["cameraNumber"].get<uint32_t>(), key);
    for (const KvJson& c : report.document["checks"])
        std::printf("%s %-13s %s\n", c["passed"].get<bool>() ? "PASS" : "FAIL", c["name"].get<std::string>().c_str(),
                    c["detail"].get<std::string>().c_str());
    if (report.code == kExitOk) {
        std::printf("every check passed\n");
        return kExitOk;
    }
    return KvToolError(report.code, "%s", report.error.c_str());
}
