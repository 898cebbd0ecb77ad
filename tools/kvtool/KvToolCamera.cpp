// kvtool's camera subcommands: enum, info, get, set, cmd, eeprom and baud.
#include "KvTool.h"

#include "KvNames.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Closes the camera when a subcommand returns, whatever path it takes.
struct CameraSession {
    KvCameraHandle handle = nullptr;
    ~CameraSession()
    {
        if (handle != nullptr)
            KvCloseCamera(handle);
    }
};

int NeedArgs(const KvToolOptions& options, size_t count, const char* usage)
{
    if (options.args.size() < count)
        return KvToolError(kExitUsage, "usage: %s", usage);
    return kExitOk;
}

uint32_t CameraHeight(KvCameraHandle camera)
{
    int32_t height = 0, unused = 0;
    KvGetCameraInfo(camera, KV_INFO_HEIGHT, &height, &unused);
    return height > 0 ? static_cast<uint32_t>(height) : 0;
}

// Row ranges of a row mask: "0-99,200-299".
std::string DescribeRowMask(const uint8_t* mask, uint32_t height)
{
    std::string text;
    for (uint32_t row = 0; row < height;) {
        if (mask[row] == 0) {
            ++row;
            continue;
        }
        uint32_t first = row;
        while (row < height && mask[row] != 0)
            ++row;
        char range[32];
        std::snprintf(range, sizeof range, first + 1 == row ? "%u" : "%u-%u", first, row - 1);
        text += (text.empty() ? "" : ",") + std::string(range);
    }
    return text.empty() ? "none" : text;
}

bool ParseRowMask(const std::string& text, uint8_t* mask, uint32_t height)
{
    std::memset(mask, 0, height);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(',', pos);
        std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t dash = part.find('-');
        uint32_t first = 0, last = 0;
        if (!KvToolParseU32(part.substr(0, dash), &first) ||
            !KvToolParseU32(dash == std::string::npos ? part : part.substr(dash + 1), &last) || first > last ||
            last >= height)
            return false;
        std::memset(mask + first, 1, last - first + 1);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return true;
}

} // namespace

int KvToolEnum(const KvToolOptions& options)
{
    std::vector<KvCameraDescriptor> cameras;
    int rc = KvToolDiscover(options, &cameras);
    if (rc != kExitOk)
        return rc;
    if (options.json) {
        std::printf("[");
        for (size_t i = 0; i < cameras.size(); ++i) {
            const KvCameraDescriptor& c = cameras[i];
            std::printf("%s\n  {\"key\": %u, \"cameraNumber\": %u, \"sensorClass\": %u, \"sensorVariant\": %u, "
                        "\"width\": %u, \"height\": %u, \"firmwareVersion\": %u, \"modelCode\": %u, "
                        "\"configCode\": %u, \"grabberTag\": %u, \"port\": %s}",
                        i ? "," : "", c.cameraKey, c.cameraNumber, c.sensorClass, c.sensorVariant, c.width, c.height,
                        c.firmwareVersion, c.modelCode, c.configCode, c.grabberTag,
                        KvToolJsonString(std::string(c.portIdentifier, strnlen(c.portIdentifier, 128))).c_str());
        }
        std::printf("%s]\n", cameras.empty() ? "" : "\n");
        return kExitOk;
    }
    if (cameras.empty()) {
        std::printf("No camera found. kvtool doctor explains what the driver sees.\n");
        return kExitOk;
    }
    std::printf("%-6s %-10s %-5s %-7s %-11s %-8s %s\n", "key", "number", "class", "variant", "size", "firmware",
                "port");
    for (const KvCameraDescriptor& c : cameras) {
        char size[24];
        std::snprintf(size, sizeof size, "%ux%u", c.width, c.height);
        std::printf("%-6u %-10u %-5u %-7u %-11s %-8u %.128s\n", c.cameraKey, c.cameraNumber, c.sensorClass,
                    c.sensorVariant, size, c.firmwareVersion, c.portIdentifier);
    }
    return kExitOk;
}

int KvToolInfo(const KvToolOptions& options)
{
    if (int rc = NeedArgs(options, 1, "kvtool info KEY"))
        return rc;
    CameraSession camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    if (options.json)
        std::printf("{");
    for (int32_t item = 0; item <= KV_INFO_CLASS1_FLAG; ++item) {
        int32_t value = 0, second = 0;
        KvStatus status = KvGetCameraInfo(camera.handle, item, &value, &second);
        if (options.json)
            std::printf("%s\n  \"%s\": %d", item ? "," : "", KvInfoItemName(item), status == KV_SUCCESS ? value : -1);
        else if (status == KV_SUCCESS)
            std::printf("%-18s %d\n", KvInfoItemName(item), value);
        else
            std::printf("%-18s (%s)\n", KvInfoItemName(item), KvToolStatusText(status).c_str());
    }
    if (options.json)
        std::printf("\n}\n");
    return kExitOk;
}

int KvToolGet(const KvToolOptions& options)
{
    if (int rc = NeedArgs(options, 1, "kvtool get KEY [NAME...]"))
        return rc;
    std::vector<uint32_t> ids;
    for (size_t i = 1; i < options.args.size(); ++i) {
        int id = KvParameterId(options.args[i].c_str());
        if (id < 0)
            return KvToolError(kExitUsage, "unknown parameter '%s' (kvtool get --help lists the names)",
                               options.args[i].c_str());
        ids.push_back(static_cast<uint32_t>(id));
    }
    if (ids.empty())
        for (uint32_t id = 0; id < KV_PARAM_COUNT; ++id)
            ids.push_back(id);

    CameraSession camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    uint32_t height = CameraHeight(camera.handle);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[height + 1]());

    if (options.json)
        std::printf("{");
    bool first = true;
    for (uint32_t id : ids) {
        uint32_t value = 0, extra = 0, minimum = 0, maximum = 0;
        KvStatus status = id == KV_PARAM_ROW_MASK ? KvGetParameter(camera.handle, id, mask.get(), &extra)
                                                  : KvGetParameter(camera.handle, id, &value, &extra);
        KvGetParameterAttribute(camera.handle, id, &minimum, &maximum);
        std::string shown = status != KV_SUCCESS           ? "null"
                            : id == KV_PARAM_ROW_MASK      ? KvToolJsonString(DescribeRowMask(mask.get(), height))
                                                           : std::to_string(value);
        if (options.json) {
            std::printf("%s\n  \"%s\": {\"value\": %s, \"min\": %u, \"max\": %u}", first ? "" : ",",
                        KvParameterName(id), shown.c_str(), minimum, maximum);
        } else if (status != KV_SUCCESS) {
            std::printf("%-17s (%s)\n", KvParameterName(id), KvToolStatusText(status).c_str());
        } else {
            if (id == KV_PARAM_ROW_MASK)
                shown = DescribeRowMask(mask.get(), height);
            std::printf("%-17s %-12s %-7s range %u..%u%s\n", KvParameterName(id), shown.c_str(), KvParameterUnit(id),
                        minimum, maximum, KvParameterIsReadOnly(id) ? " (read only)" : "");
        }
        first = false;
    }
    if (options.json)
        std::printf("\n}\n");
    return kExitOk;
}

int KvToolSet(const KvToolOptions& options)
{
    if (options.args.size() < 2)
        return KvToolError(kExitUsage, "usage: kvtool set KEY NAME=VALUE...");

    // Every assignment is checked before the camera is opened: a typo changes nothing.
    struct Assignment {
        int id;
        std::string text;
        uint32_t value;
    };
    std::vector<Assignment> assignments;
    for (size_t i = 1; i < options.args.size(); ++i) {
        const std::string& assignment = options.args[i];
        size_t eq = assignment.find('=');
        if (eq == std::string::npos)
            return KvToolError(kExitUsage, "'%s' is not NAME=VALUE", assignment.c_str());
        std::string name = assignment.substr(0, eq);
        Assignment a{KvParameterId(name.c_str()), assignment.substr(eq + 1), 0};
        if (a.id < 0)
            return KvToolError(kExitUsage, "unknown parameter '%s' (kvtool get --help lists the names)", name.c_str());
        if (a.id != KV_PARAM_ROW_MASK && !KvToolParseU32(a.text, &a.value))
            return KvToolError(kExitUsage, "'%s' is not a number for %s", a.text.c_str(), KvParameterName(a.id));
        assignments.push_back(a);
    }

    CameraSession camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    uint32_t height = CameraHeight(camera.handle);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[height + 1]());

    for (const Assignment& a : assignments) {
        uint32_t value = a.value, high = 0;
        if (a.id == KV_PARAM_ROW_MASK) {
            if (!ParseRowMask(a.text, mask.get(), height))
                return KvToolError(kExitUsage, "RowMask takes row ranges below %u, such as 0-99,200-299", height);
            uint64_t address = reinterpret_cast<uintptr_t>(mask.get());
            value = static_cast<uint32_t>(address);
            high = static_cast<uint32_t>(address >> 32);
        }
        KvStatus status = KvSetParameter(camera.handle, a.id, value, high);
        if (status == KV_ERROR_INVALID_VALUE) {
            uint32_t minimum = 0, maximum = 0;
            KvGetParameterAttribute(camera.handle, static_cast<uint32_t>(a.id), &minimum, &maximum);
            return KvToolError(kExitFailure, "%s=%s refused: the value must lie in %u..%u now; %s",
                               KvParameterName(a.id), a.text.c_str(), minimum, maximum,
                               KvToolStatusText(status).c_str());
        }
        if (status == KV_ERROR_INVALID_ID && KvParameterIsReadOnly(a.id))
            return KvToolError(kExitFailure, "%s is read only: %s", KvParameterName(a.id),
                               KvToolStatusText(status).c_str());
        if (status != KV_SUCCESS)
            return KvToolError(kExitFailure, "%s=%s refused: %s", KvParameterName(a.id), a.text.c_str(),
                               KvToolStatusText(status).c_str());
        std::printf("%s = %s\n", KvParameterName(a.id), a.text.c_str());
    }
    return kExitOk;
}

int KvToolCommand(const KvToolOptions& options)
{
    if (int rc = NeedArgs(options, 2, "kvtool cmd KEY start|stop|trigger|reset"))
        return rc;
    int command = KvCommandId(options.args[1].c_str());
    if (command < 0)
        return KvToolError(kExitUsage, "unknown command '%s': start, stop, trigger or reset", options.args[1].c_str());
    CameraSession camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    KvStatus status = KvSendCommand(camera.handle, command);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "%s failed: %s", KvCommandName(command), KvToolStatusText(status).c_str());
    std::printf("%s sent\n", KvCommandName(command));
    return kExitOk;
}

int KvToolEeprom(const KvToolOptions& options)
{
    const char* usage = "kvtool eeprom KEY read FILE | kvtool eeprom KEY write FILE --yes";
    if (int rc = NeedArgs(options, 3, usage))
        return rc;
    const std::string& mode = options.args[1];
    const std::string& path = options.args[2];
    if (mode != "read" && mode != "write")
        return KvToolError(kExitUsage, "usage: %s", usage);

    uint8_t block[512] = {};
    size_t length = sizeof block;
    if (mode == "write") {
        if (!options.yes)
            return KvToolError(kExitUsage, "writing reprograms the camera's EEPROM: add --yes to go ahead");
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return KvToolError(kExitFailure, "cannot open %s", path.c_str());
        length = std::fread(block, 1, sizeof block, file);
        bool tooLong = std::fgetc(file) != EOF;
        std::fclose(file);
        if (tooLong)
            return KvToolError(kExitFailure, "%s is longer than the 512-byte information block", path.c_str());
    }
    CameraSession camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    KvStatus status = KvReadWriteEEPROM(camera.handle, mode == "write", block, static_cast<int32_t>(length));
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "EEPROM %s failed: %s", mode.c_str(), KvToolStatusText(status).c_str());
    if (mode == "read") {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(block, 1, sizeof block, file) != sizeof block) {
            if (file)
                std::fclose(file);
            return KvToolError(kExitFailure, "cannot write %s", path.c_str());
        }
        std::fclose(file);
        std::printf("512 bytes read into %s\n", path.c_str());
    } else {
        std::printf("%u bytes programmed from %s\n", static_cast<unsigned>(length), path.c_str());
    }
    return kExitOk;
}

int KvToolBaud(const KvToolOptions& options)
{
    if (!options.args.empty()) {
        int32_t code = 0;
        if (!KvToolParseI32(options.args[0], &code))
            return KvToolError(kExitUsage, "'%s' is not a baud-rate code", options.args[0].c_str());
        KvStatus status = KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, code);
        if (status != KV_SUCCESS)
            return KvToolError(kExitFailure, "baud-rate code %d refused: %s", code, KvToolStatusText(status).c_str());
    }
    int32_t code = 0;
    KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &code);
    static const int kRates[8] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    if (options.json) {
        std::printf("{\"code\": %d}\n", code);
        return kExitOk;
    }
    std::printf("baud-rate code %d", code);
    for (int bit = 0; bit < 8; ++bit)
        if (code & (1 << bit))
            std::printf(" (%d baud)", kRates[bit]);
    std::printf("%s\n", code == 0 ? " (no preference)" : "");
    return kExitOk;
}
