// kvtool's camera subcommands: enum, info, get, set, cmd, eeprom and baud.
#include "KvTool.h"
#include "KvToolEeprom.h"
#include "KvToolOutputFiles.h"
#include "KvToolJson.h"

#include "KvNames.h"
#include "SerialDirectory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int NeedArgs(const KvToolOptions& options, size_t count, const char* usage)
{
    if (options.args.size() < count)
        return KvToolError(kExitUsage, "usage: %s", usage);
    return kExitOk;
}

} // namespace

KvJson KvToolDescriptorJson(const KvCameraDescriptor& c)
{
    return {{"cameraKey", c.cameraKey},
            {"cameraNumber", c.cameraNumber},
            {"sensorClass", c.sensorClass},
            {"sensorVariant", c.sensorVariant},
            {"width", c.width},
            {"height", c.height},
            {"firmwareVersion", c.firmwareVersion},
            {"modelCode", c.modelCode},
            {"configCode", c.configCode},
            {"grabberTag", c.grabberTag},
            {"portIdentifier", std::string(c.portIdentifier, strnlen(c.portIdentifier, sizeof c.portIdentifier))}};
}

int KvToolEnum(const KvToolOptions& options)
{
    std::vector<KvCameraDescriptor> cameras;
    int rc = KvToolDiscover(options, &cameras);
    if (rc != kExitOk)
        return rc;
    if (options.json) {
        KvJson list = KvJson::array();
        for (const KvCameraDescriptor& c : cameras)
            list.push_back(KvToolDescriptorJson(c));
        KvToolPrintJson(list);
        return kExitOk;
    }
    if (cameras.empty()) {
        char directory[CL_DIRECTORY_SIZE] = {};
        std::string problem;
        if (DriverSerialDirectory(options.directory.empty() ? nullptr : options.directory.c_str(), directory))
            problem = KvToolSerialFolderProblem(directory);
        if (!problem.empty())
            std::printf("No camera found: the serial folder %s: %s.\n", directory, problem.c_str());
        else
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

std::vector<KvToolInfoReading> KvToolReadInfo(KvCameraHandle camera)
{
    std::vector<KvToolInfoReading> readings;
    for (int32_t item = 0; item <= KV_INFO_CLASS1_FLAG; ++item) {
        int32_t value = 0, second = 0;
        KvToolInfoReading r{item, KvGetCameraInfo(camera, item, &value, &second), nullptr};
        // Item 0 is the camera key, an unsigned number like the key given on the command line.
        bool isUnsigned = item == KV_INFO_CAMERA_KEY || item == KV_INFO_CAMERA_NUMBER;
        if (r.status == KV_SUCCESS)
            r.value = isUnsigned ? KvJson(static_cast<uint32_t>(value)) : KvJson(value);
        readings.push_back(r);
    }
    return readings;
}

int KvToolInfo(const KvToolOptions& options)
{
    if (int rc = NeedArgs(options, 1, "kvtool info KEY"))
        return rc;
    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    KvJson info = KvJson::object();
    for (const KvToolInfoReading& r : KvToolReadInfo(camera.handle)) {
        if (options.json)
            info[KvInfoItemJsonKey(r.item)] = r.value;
        else if (r.status == KV_SUCCESS)
            std::printf("%-18s %s\n", KvInfoItemName(r.item), r.value.dump().c_str());
        else
            std::printf("%-18s (%s)\n", KvInfoItemName(r.item), KvToolStatusText(r.status).c_str());
    }
    if (options.json)
        KvToolPrintJson(info);
    return kExitOk;
}

KvToolParameterReading KvToolReadParameter(KvCameraHandle camera, uint32_t id, uint32_t height, uint8_t* mask)
{
    KvToolParameterReading r;
    uint32_t extra = 0;
    r.status = id == KV_PARAM_ROW_MASK ? KvGetParameter(camera, id, mask, &extra)
                                       : KvGetParameter(camera, id, &r.value, &extra);
    KvGetParameterAttribute(camera, id, &r.minimum, &r.maximum);
    // The driver keeps a value that a later change of another parameter (or the configuration
    // file) left outside its present range; the camera runs with it, so it is shown, marked.
    r.outside = r.status == KV_SUCCESS && id != KV_PARAM_ROW_MASK && (r.value < r.minimum || r.value > r.maximum);
    r.shown = id == KV_PARAM_ROW_MASK ? KvToolDescribeRowMask(mask, height) : std::to_string(r.value);
    return r;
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

    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    uint32_t height = KvToolCameraHeight(camera.handle);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[height + 1]());

    KvJson parameters = KvJson::object();
    for (uint32_t id : ids) {
        KvToolParameterReading r = KvToolReadParameter(camera.handle, id, height, mask.get());
        if (options.json) {
            // A value that cannot be read is in no range: inRange is null beside its null value.
            KvJson entry = KvJson::object();
            entry["value"] = r.status != KV_SUCCESS    ? KvJson(nullptr)
                             : id == KV_PARAM_ROW_MASK ? KvJson(r.shown)
                                                       : KvJson(r.value);
            entry["min"] = r.minimum;
            entry["max"] = r.maximum;
            entry["inRange"] = r.status != KV_SUCCESS ? KvJson(nullptr) : KvJson(!r.outside);
            parameters[KvParameterName(id)] = entry;
        } else if (r.status != KV_SUCCESS) {
            std::printf("%-17s (%s)\n", KvParameterName(id), KvToolStatusText(r.status).c_str());
        } else {
            std::printf("%-17s %-12s %-7s range %u..%u%s%s\n", KvParameterName(id), r.shown.c_str(),
                        KvParameterUnit(id), r.minimum, r.maximum, KvParameterIsReadOnly(id) ? " (read only)" : "",
                        r.outside ? " (outside the present range)" : "");
        }
    }
    if (options.json)
        KvToolPrintJson(parameters);
    return kExitOk;
}

int KvToolCommand(const KvToolOptions& options)
{
    if (int rc = NeedArgs(options, 2, "kvtool cmd KEY start|stop|trigger|reset"))
        return rc;
    int command = KvCommandId(options.args[1].c_str());
    if (command < 0)
        return KvToolError(kExitUsage, "unknown command '%s': start, stop, trigger or reset", options.args[1].c_str());
    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    KvStatus status = KvSendCommand(camera.handle, command);
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "%s failed: %s", KvCommandName(command), KvToolStatusText(status).c_str());
    if (options.json)
        KvToolPrintJson(KvJson{{"command", KvCommandName(command)}, {"sent", true}});
    else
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

    KvToolEepromRequest request;
    request.program = mode == "write";
    std::string text;
    const bool replace = KvToolFlag(options, "replace", &text);
    if (!request.program) {
        std::string problem = KvToolWholeFileProblem(path, replace, {});
        if (!problem.empty())
            return KvToolError(kExitFailure, "%s; the camera was not read", problem.c_str());
    } else {
        if (!options.yes)
            return KvToolError(kExitUsage, "writing reprograms the camera's EEPROM: add --yes to go ahead");
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return KvToolError(kExitFailure, "cannot open %s: %s", path.c_str(), std::strerror(errno));
        // One byte more than the block: a longer file is refused, not cut short.
        request.block.resize(kKvToolEepromBlockBytes + 1);
        request.block.resize(std::fread(request.block.data(), 1, request.block.size(), file));
        std::fclose(file);
        std::string problem = KvToolEepromProblem(request);
        if (!problem.empty())
            return KvToolError(kExitFailure, "%s: %s; nothing was programmed", path.c_str(), problem.c_str());
    }
    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    KvToolEepromResult result = KvToolEepromTransfer(camera.handle, request);
    if (result.code != kExitOk)
        return KvToolError(result.code, "%s", result.error.c_str());
    std::string error;
    if (!request.program && !KvToolWriteWholeFile(path, result.block.data(), result.block.size(), replace, &error))
        return KvToolError(kExitFailure, "%s", error.c_str());
    const unsigned bytes = static_cast<unsigned>(request.program ? result.bytesProgrammed : result.block.size());
    if (options.json)
        KvToolPrintJson(KvJson{{request.program ? "bytesProgrammed" : "bytesRead", bytes}, {"file", path}});
    else if (!request.program)
        std::printf("%u bytes read into %s\n", bytes, path.c_str());
    else
        std::printf("%u bytes programmed from %s\n", bytes, path.c_str());
    return kExitOk;
}

int KvToolBaud(const KvToolOptions& options)
{
    if (!options.args.empty()) {
        int32_t code = 0;
        if (!KvToolParseBaudCode(options.args[0], &code))
            return KvToolError(kExitUsage,
                               "'%s' is not a baud-rate code: give 0 (no preference) or one rate code, 1=9600 "
                               "2=19200 4=38400 8=57600 16=115200 32=230400 64=460800 128=921600",
                               options.args[0].c_str());
        KvStatus status = KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, code);
        if (status != KV_SUCCESS)
            return KvToolError(kExitFailure, "baud-rate code %d refused: %s", code, KvToolStatusText(status).c_str());
    }
    int32_t code = 0;
    KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &code);
    if (options.json) {
        KvToolPrintJson(KvJson{{"code", code}, {"rate", KvToolBaudText(code)}});
        return kExitOk;
    }
    std::printf("baud-rate code %d (%s)\n", code, KvToolBaudText(code).c_str());
    return kExitOk;
}
