#include "KvServeCameras.h"

#include "KvNames.h"
#include "KvToolEeprom.h"

#include <cstring>
#include <memory>

namespace {

const size_t kMostAssignments = 64;     // far more than the camera's parameters
const size_t kLongestValueText = 16384; // a RowMask of every other row of 1728 rows fits

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string KvServeParseKey(const std::string& text, uint32_t* key)
{
    if (!KvToolParseU32(text, key))
        return "'" + text + "' is not a camera key (GET /api/cameras lists the keys)";
    return "";
}

KvServeReply KvServeCameras::Discover()
{
    CloseAll();
    {
        std::lock_guard<std::mutex> lock(m_listMutex);
        m_found.clear();
        m_discovered = false;
    }
    // The discovery takes seconds: the list is replaced when it is done, and readers meanwhile
    // see no list (they wait for the discovery, which is a driver call).
    std::vector<KvCameraDescriptor> found;
    if (KvToolDiscover(m_options, &found) != kExitOk)
        return KvServeError(500, "discovery failed (the server's console says why)");
    std::lock_guard<std::mutex> lock(m_listMutex);
    m_found = found;
    m_discovered = true;
    return ListLocked();
}

KvServeReply KvServeCameras::List()
{
    KvServeReply reply;
    if (!Listed(&reply))
        return Discover();
    return reply;
}

bool KvServeCameras::Listed(KvServeReply* reply) const
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    if (!m_discovered)
        return false;
    *reply = ListLocked();
    return true;
}

KvServeReply KvServeCameras::ListLocked() const
{
    KvJson list = KvJson::array();
    for (const KvCameraDescriptor& c : m_found) {
        KvJson entry = KvToolDescriptorJson(c);
        entry["open"] = m_openKeys.count(c.cameraKey) != 0;
        list.push_back(entry);
    }
    return KvServeReply{200, list};
}

bool KvServeCameras::Find(uint32_t key, KvCameraDescriptor* descriptor) const
{
    std::lock_guard<std::mutex> lock(m_listMutex);
    for (const KvCameraDescriptor& c : m_found) {
        if (c.cameraKey == key) {
            *descriptor = c;
            return true;
        }
    }
    return false;
}

KvServeReply KvServeCameras::Open(uint32_t key, KvCameraHandle* camera)
{
    auto open = m_open.find(key);
    if (open != m_open.end()) {
        *camera = open->second;
        return KvServeReply{};
    }
    KvServeReply listed = List();
    if (listed.status != 200)
        return listed;
    KvCameraDescriptor descriptor;
    if (!Find(key, &descriptor))
        return KvServeError(404, "no camera with key " + std::to_string(key) + ": " +
                                     std::to_string(listed.body.size()) +
                                     " camera(s) found (GET /api/cameras lists them)");
    KvStatus status = KvOpenCamera(key, camera);
    if (status != KV_SUCCESS)
        return KvServeError(502, "cannot open camera " + std::to_string(key) + ": " + KvToolStatusText(status));
    m_open[key] = *camera;
    std::lock_guard<std::mutex> lock(m_listMutex);
    m_openKeys.insert(key);
    return KvServeReply{};
}

KvServeReply KvServeCameras::Close(uint32_t key)
{
    auto open = m_open.find(key);
    if (open == m_open.end())
        return KvServeReply{200, KvJson{{"closed", false}}};
    KvCloseCamera(open->second);
    m_open.erase(open);
    std::lock_guard<std::mutex> lock(m_listMutex);
    m_openKeys.erase(key);
    return KvServeReply{200, KvJson{{"closed", true}}};
}

void KvServeCameras::CloseAll()
{
    // Closing writes each camera's configuration file.
    for (const auto& open : m_open)
        KvCloseCamera(open.second);
    m_open.clear();
    std::lock_guard<std::mutex> lock(m_listMutex);
    m_openKeys.clear();
}

KvServeReply KvServeCameras::Info(uint32_t key)
{
    KvCameraHandle camera = nullptr;
    KvServeReply opened = Open(key, &camera);
    if (opened.status != 200)
        return opened;
    KvJson info = KvJson::object();
    for (const KvToolInfoReading& r : KvToolReadInfo(camera))
        info[KvInfoItemJsonKey(r.item)] = r.value;
    return KvServeReply{200, info};
}

KvServeReply KvServeCameras::Parameters(uint32_t key)
{
    KvCameraHandle camera = nullptr;
    KvServeReply opened = Open(key, &camera);
    if (opened.status != 200)
        return opened;
    uint32_t height = KvToolCameraHeight(camera);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[height + 1]());
    KvJson parameters = KvJson::object();
    for (uint32_t id = 0; id < KV_PARAM_COUNT; ++id) {
        KvToolParameterReading r = KvToolReadParameter(camera, id, height, mask.get());
        bool read = r.status == KV_SUCCESS;
        parameters[KvParameterName(id)] = {{"value", !read                     ? KvJson(nullptr)
                                                     : id == KV_PARAM_ROW_MASK ? KvJson(r.shown)
                                                                               : KvJson(r.value)},
                                           {"unit", KvParameterUnit(id)},
                                           {"min", r.minimum},
                                           {"max", r.maximum},
                                           {"inRange", read ? KvJson(!r.outside) : KvJson(nullptr)},
                                           {"readOnly", KvParameterIsReadOnly(id)},
                                           {"error", read ? KvJson(nullptr) : KvJson(KvToolStatusText(r.status))}};
    }
    return KvServeReply{200, parameters};
}

KvServeReply KvServeCameras::SetParameters(uint32_t key, const KvJson& values)
{
    // The form is checked before the camera is opened: nothing is sent for a malformed request.
    if (!values.is_object() || values.empty())
        return KvServeError(400, "the body is a JSON object of parameter names and values, such as "
                                 "{\"Exposure\": 5000}; nothing was applied");
    if (values.size() > kMostAssignments)
        return KvServeError(400, "at most " + std::to_string(kMostAssignments) +
                                     " parameters per request; nothing was applied");
    std::vector<KvToolAssignment> assignments;
    for (auto item = values.begin(); item != values.end(); ++item) {
        std::string text;
        if (item.value().is_number_unsigned())
            text = std::to_string(item.value().get<uint64_t>());
        else if (item.value().is_string() && item.value().get_ref<const std::string&>().size() <= kLongestValueText)
            text = item.value().get<std::string>();
        else
            return KvServeError(400, item.key() +
                                         " takes a whole number of 0 or more (or a text such as \"0x10\", "
                                         "or row ranges for RowMask), not " +
                                         item.value().dump() + "; nothing was applied");
        assignments.push_back({item.key(), text});
    }
    KvToolSetOutcome checked = KvToolCheckAssignments(assignments);
    if (checked.code != kExitOk)
        return KvServeError(400, checked.message);
    KvCameraHandle camera = nullptr;
    KvServeReply opened = Open(key, &camera);
    if (opened.status != 200)
        return opened;
    KvToolSetOutcome outcome = KvToolSetParameters(camera, assignments);
    if (outcome.code == kExitUsage)
        return KvServeError(400, outcome.message);
    if (outcome.code != kExitOk) {
        // A refusal of the camera itself after earlier assignments were sent says which were.
        KvServeReply reply = KvServeError(422, outcome.message);
        if (!outcome.applied.empty())
            reply.body["applied"] = outcome.applied;
        return reply;
    }
    return KvServeReply{200, KvJson{{"applied", outcome.applied}}};
}

KvServeReply KvServeCameras::Command(uint32_t key, const std::string& name)
{
    int command = KvCommandId(name.c_str());
    if (command < 0)
        return KvServeError(404, "unknown command '" + name + "': start, stop, trigger or reset");
    KvCameraHandle camera = nullptr;
    KvServeReply opened = Open(key, &camera);
    if (opened.status != 200)
        return opened;
    KvStatus status = KvSendCommand(camera, command);
    if (status != KV_SUCCESS)
        return KvServeError(502, std::string(KvCommandName(command)) + " failed: " + KvToolStatusText(status));
    return KvServeReply{200, KvJson{{"command", KvCommandName(command)}, {"sent", true}}};
}

KvServeReply KvServeCameras::Status(uint32_t key)
{
    KvCameraHandle camera = nullptr;
    KvServeReply opened = Open(key, &camera);
    if (opened.status != 200)
        return opened;
    int32_t bit = 0;
    KvStatus status = KvGetStatus(camera, &bit);
    if (status != KV_SUCCESS)
        return KvServeError(502, "the status cannot be read: " + KvToolStatusText(status));
    return KvServeReply{200, KvJson{{"status", bit}, {"stale", false}}};
}

KvServeReply KvServeCameras::EepromRead(uint32_t key)
{
    KvCameraHandle camera = nullptr;
    KvServeReply opened = Open(key, &camera);
    if (opened.status != 200)
        return opened;
    KvToolEepromResult result = KvToolEepromTransfer(camera, KvToolEepromRequest{});
    if (result.code != kExitOk)
        return KvServeError(502, result.error);
    return KvServeReply{200, KvToolEepromResultJson(result)};
}

KvServeReply KvServeCameras::EepromWrite(uint32_t key, const KvJson& request)
{
    // Programming the EEPROM replaces what identifies the camera: it takes a confirmation that no
    // request made by mistake carries, and a block that is checked before the camera is touched.
    if (!request.is_object() || !request.contains("hex") || !request["hex"].is_string())
        return KvServeError(400, "the body is {\"hex\": \"...\", \"confirm\": \"program\"}; nothing was programmed");
    if (!request.contains("confirm") || request["confirm"] != "program")
        return KvServeError(400, "writing reprograms the camera's EEPROM: add \"confirm\": \"program\" to go ahead; "
                                 "nothing was programmed");
    const std::string& hex = request["hex"].get_ref<const std::string&>();
    if (hex.size() % 2 != 0 || hex.size() > 2 * kKvToolEepromBlockBytes)
        return KvServeError(400, "hex holds at most 512 bytes as pairs of hex digits; nothing was programmed");
    KvToolEepromRequest program;
    program.program = true;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return KvServeError(400, "hex holds a character that is no hex digit; nothing was programmed");
        program.block.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    std::string problem = KvToolEepromProblem(program);
    if (!problem.empty())
        return KvServeError(400, problem + "; nothing was programmed");
    KvCameraHandle camera = nullptr;
    KvServeReply opened = Open(key, &camera);
    if (opened.status != 200)
        return opened;
    KvToolEepromResult result = KvToolEepromTransfer(camera, program);
    if (result.code != kExitOk)
        return KvServeError(result.refused ? 400 : 502, result.error);
    return KvServeReply{200, KvToolEepromResultJson(result)};
}
