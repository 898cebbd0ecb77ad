#include "KvServeRequests.h"

#include <utility>

namespace {

const size_t kLongestOption = 64; // "2288,1728,..." and the like

// Request member, kvtool option.
const std::pair<const char*, const char*> kOptions[] = {
    {"flags", "flags"},          {"window", "window"},        {"offsetIndex", "offset-index"},
    {"gainIndex", "gain-index"}, {"repairRow", "repair-row"}, {"frames", "frames"},
    {"format", "format"}};

} // namespace

std::string KvServeUnknownMember(const KvJson& request, std::initializer_list<const char*> known)
{
    for (auto item = request.begin(); item != request.end(); ++item) {
        bool found = false;
        for (const char* name : known)
            found = found || item.key() == name;
        if (!found)
            return "unknown member '" + item.key() + "'";
    }
    return "";
}

std::string KvServeCameraOf(KvServeState& state, const KvJson& request, uint32_t* number, int32_t* variant)
{
    if (request.contains("camera")) {
        if (!request["camera"].is_number_unsigned())
            return "camera is a camera key (GET /api/cameras lists them)";
        // The list of the last discovery, read here: a job request answers at once, whatever
        // the driver thread is doing.
        KvCameraDescriptor descriptor;
        uint32_t key = request["camera"].get<uint32_t>();
        if (!state.cameras.Find(key, &descriptor)) {
            KvServeReply listed;
            if (!state.cameras.Listed(&listed))
                return "the cameras are being discovered: name the camera when GET /api/cameras lists it";
            return "no camera with key " + std::to_string(key) + " in the last discovery";
        }
        *number = descriptor.cameraNumber;
        *variant = static_cast<int32_t>(descriptor.sensorVariant);
        return "";
    }
    if (request.contains("cameraNumber") && request["cameraNumber"].is_number_unsigned() &&
        request.contains("sensorVariant") && request["sensorVariant"].is_number_unsigned() &&
        request["sensorVariant"].get<uint32_t>() <= 3) {
        *number = request["cameraNumber"].get<uint32_t>();
        *variant = request["sensorVariant"].get<int32_t>();
        return "";
    }
    return "name the camera: \"camera\": KEY, or \"cameraNumber\" and \"sensorVariant\" (1, 2 or 3)";
}

std::string KvServeOptionFlags(const KvJson& request, KvToolOptions* options)
{
    for (const auto& option : kOptions) {
        if (!request.contains(option.first))
            continue;
        const KvJson& value = request[option.first];
        std::string text;
        if (value.is_number_unsigned())
            text = std::to_string(value.get<uint64_t>());
        else if (value.is_string() && value.get_ref<const std::string&>().size() <= kLongestOption)
            text = value.get<std::string>();
        else
            return std::string(option.first) + " is a short text or a number";
        options->flags.push_back(std::string("--") + option.second + "=" + text);
    }
    return "";
}
