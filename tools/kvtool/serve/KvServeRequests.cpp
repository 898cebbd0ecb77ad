#include "KvServeRequests.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

const size_t kLongestOption = 64; // "2288,1728,..." and the like

// Request member, kvtool option.
const std::pair<const char*, const char*> kOptions[] = {
    {"flags", "flags"},          {"window", "window"},        {"offsetIndex", "offset-index"},
    {"gainIndex", "gain-index"}, {"repairRow", "repair-row"}, {"frames", "frames"},
    {"format", "format"}};

// The deepest nesting of arrays and objects in `text` read as JSON, counted outside its texts:
// nlohmann's parser builds what it reads, and is handed only what is shallow.
int Depth(const std::string& text)
{
    int depth = 0, deepest = 0;
    bool inText = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// True when a text or a member name within `value` holds a NUL; its depth is bounded already.
bool HoldsNul(const KvJson& value)
{
    if (value.is_string())
        return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (value.is_object()) {
        for (auto item = value.begin(); item != value.end(); ++item)
            if (item.key().find('\0') != std::string::npos || HoldsNul(item.value()))
                return true;
    } else if (value.is_array()) {
        for (const KvJson& item : value)
            if (HoldsNul(item))
                return true;
    }
    return false;
}

} // namespace

std::string KvServeParseJson(const std::string& text, KvJson* value)
{
    if (Depth(text) > kServeDeepestJson)
        return "the body is nested deeper than " + std::to_string(kServeDeepestJson) + " arrays or objects";
    KvJson parsed;
    try {
        parsed = KvJson::parse(text);
    } catch (const KvJson::exception& error) {
        // Syntax, and numbers too large for a double (1e999) alike.
        return std::string("the body is not JSON: ") + error.what();
    }
    if (HoldsNul(parsed))
        return "a text of the body holds a NUL character (\\u0000)";
    *value = std::move(parsed);
    return "";
}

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

bool KvServeWholeNumber(const KvJson& body, const char* name, uint32_t most, uint32_t* value)
{
    auto found = body.find(name);
    if (found == body.end() || !found->is_number_unsigned() || found->get<uint64_t>() > most)
        return false;
    *value = static_cast<uint32_t>(found->get<uint64_t>());
    return true;
}

std::string KvServeYesNo(const KvJson& body, const char* name, bool fallback, bool* value)
{
    auto found = body.find(name);
    if (found == body.end()) {
        *value = fallback;
        return "";
    }
    if (!found->is_boolean())
        return std::string(name) + " is true or false, not " + found->dump();
    *value = found->get<bool>();
    return "";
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
        KvCameraDescriptor descriptor;
        bool found = false;
        state.driver.Run("looking up a camera", [&] { found = state.cameras.Find(key, &descriptor); });
        if (!found)
            return "no camera with key " + std::to_string(key) + " in the last discovery";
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
