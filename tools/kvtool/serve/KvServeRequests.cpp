#include "KvServeRequests.h"

#include <cstdint>

bool KvServeBody(const KvServeRequest& request, KvServeResponse& response, KvJson* body)
{
    std::string why = KvServeParseJson(request.body, body);
    if (why.empty())
        return true;
    KvServeSend(response, KvServeError(400, why + "; nothing was changed"));
    return false;
}

bool KvServeFilesServed(const KvServeFiles& files, KvServeResponse& response)
{
    if (files.Enabled())
        return true;
    KvServeSend(response, KvServeError(403, "this server reads and writes no files: start it with --files DIR"));
    return false;
}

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
        uint32_t key = 0;
        if (!KvServeWholeNumber(request, "camera", UINT32_MAX, &key))
            return "camera is a camera key (GET /api/cameras lists them)";
        // The list of the last discovery, read here: a job request answers at once, whatever
        // the driver thread is doing.
        KvCameraDescriptor descriptor;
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
    uint32_t sensorVariant = 0;
    if (KvServeWholeNumber(request, "cameraNumber", UINT32_MAX, number) &&
        KvServeWholeNumber(request, "sensorVariant", 3, &sensorVariant)) {
        *variant = static_cast<int32_t>(sensorVariant);
        return "";
    }
    return "name the camera: \"camera\": KEY, or \"cameraNumber\" and \"sensorVariant\" (1, 2 or 3)";
}
