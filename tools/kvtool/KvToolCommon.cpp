// What kvtool's subcommands share: messages, number parsing, discovery and opening by key.
#include "KvTool.h"
#include "KvToolJson.h"

#include "ClProtocol.h"
#include "KvNames.h"
#include "OsPlatform.h"
#include "SerialDirectory.h"

#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool g_jsonErrors = false;

} // namespace

void KvToolSetJsonErrors(bool json)
{
    g_jsonErrors = json;
}

int KvToolError(int code, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_jsonErrors)
        KvToolPrintJson(KvJson{{"error", message}, {"exitCode", code}});
    else
        std::fprintf(stderr, "kvtool: %s\n", message);
    return code;
}

void KvToolWarning(const char* format, ...)
{
    std::fputs("kvtool: warning: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

std::string KvToolStatusText(KvStatus status)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s (%d): %s", KvStatusName(status), status, KvStatusMeaning(status));
    return text;
}

bool KvToolParseU32(const std::string& text, uint32_t* value)
{
    // strtoull would take "-1" as 2^64 - 1 and skip leading blanks: only digits are accepted.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || number > UINT32_MAX)
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

bool KvToolParseI32(const std::string& text, int32_t* value)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool KvToolFlag(const KvToolOptions& options, const char* name, std::string* value)
{
    std::string prefix = std::string("--") + name + "=";
    for (const std::string& flag : options.flags) {
        if (flag.rfind(prefix, 0) == 0) {
            *value = flag.substr(prefix.size());
            return true;
        }
    }
    return false;
}

bool KvToolParseBaudCode(const std::string& text, int32_t* code)
{
    uint32_t value = 0;
    if (!KvToolParseU32(text, &value) || value > KV_BAUD_921600 || (value & (value - 1)) != 0)
        return false;
    *code = static_cast<int32_t>(value);
    return true;
}

std::string KvToolBaudText(int32_t code)
{
    static const int kRates[8] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    if (code == 0)
        return "no preference";
    std::string text;
    for (int bit = 0; bit < 8; ++bit)
        if (code & (1 << bit))
            text += (text.empty() ? "" : ", ") + std::to_string(kRates[bit]) + " baud";
    return text.empty() ? "no rate" : text;
}

int KvToolDiscover(const KvToolOptions& options, std::vector<KvCameraDescriptor>* cameras)
{
    // Discovery opens every port of every serial DLL and can take seconds: a terminal sees that
    // it is under way. Scripts reading a pipe get no progress noise.
    std::atomic<bool> done{false};
    std::thread progress;
    if (OsIsTerminal(stderr)) {
        progress = std::thread([&done] {
            auto start = std::chrono::steady_clock::now();
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (!done)
                    std::fprintf(stderr, "\rDiscovering cameras... %.1f s", seconds);
            }
            std::fputs("\r                                   \r", stderr);
        });
    }
    // The driver says how many descriptors it wrote, not how many it found: a discovery that
    // fills all the room given may have found more, and runs again with twice the room.
    const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();
    KvStatus status = KV_SUCCESS;
    uint32_t count = 0;
    for (size_t room = 64;; room *= 2) {
        cameras->assign(room, KvCameraDescriptor{});
        count = static_cast<uint32_t>(room);
        status = KvEnumCameras(directory, cameras->data(), &count);
        if (status != KV_SUCCESS || count < room)
            break;
    }
    done = true;
    if (progress.joinable())
        progress.join();
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "discovery failed: %s", KvToolStatusText(status).c_str());
    cameras->resize(count);
    return kExitOk;
}

int KvToolOpenKey(const KvToolOptions& options, uint32_t key, KvCameraHandle* camera, std::string* error)
{
    std::vector<KvCameraDescriptor> cameras;
    int rc = KvToolDiscover(options, &cameras);
    if (rc != kExitOk) {
        *error = "discovery failed (kvtool's error output says why)";
        return rc;
    }
    KvStatus status = KvOpenCamera(key, camera);
    if (status == KV_ERROR_NOT_FOUND) {
        *error = "no camera with key " + std::to_string(key) + ": " + std::to_string(cameras.size()) +
                 " camera(s) found (kvtool enum lists them)";
        return kExitFailure;
    }
    if (status != KV_SUCCESS) {
        *error = "cannot open camera " + std::to_string(key) + ": " + KvToolStatusText(status);
        return kExitFailure;
    }
    return kExitOk;
}

int KvToolOpen(const KvToolOptions& options, const std::string& keyText, KvCameraHandle* camera)
{
    uint32_t key = 0;
    if (!KvToolParseU32(keyText, &key))
        return KvToolError(kExitUsage, "'%s' is not a camera key (kvtool enum lists the keys)", keyText.c_str());
    std::string error;
    int rc = KvToolOpenKey(options, key, camera, &error);
    // A failed discovery has said why already.
    if (rc != kExitOk && error.rfind("discovery failed", 0) != 0)
        KvToolError(rc, "%s", error.c_str());
    return rc;
}

KvToolCamera::~KvToolCamera()
{
    if (handle != nullptr)
        KvCloseCamera(handle);
}

uint32_t KvToolCameraHeight(KvCameraHandle camera)
{
    int32_t height = 0, unused = 0;
    KvGetCameraInfo(camera, KV_INFO_HEIGHT, &height, &unused);
    return height > 0 ? static_cast<uint32_t>(height) : 0;
}

KvStatus KvToolSetRowMask(KvCameraHandle camera, const uint8_t* mask)
{
    uint64_t address = reinterpret_cast<uintptr_t>(mask);
    return KvSetParameter(camera, KV_PARAM_ROW_MASK, static_cast<uint32_t>(address),
                          static_cast<uint32_t>(address >> 32));
}

std::string KvToolSerialFolderProblem(const char* directory)
{
    // The listing joins the folder with the platform's longest name pattern and lists nothing
    // when that does not fit the driver's path buffer.
    std::string pattern = std::string(kOsLibraryPrefix) + "clser*" + kOsLibrarySuffix;
    char joined[CL_DIRECTORY_SIZE];
    if (!OsJoinPath(joined, sizeof joined, directory, pattern.c_str()))
        return "the path is " + std::to_string(std::strlen(directory)) +
               " characters long: longer than the driver takes (the folder with \"" + pattern + "\" must fit " +
               std::to_string(CL_DIRECTORY_SIZE - 1) + " characters), so the driver lists nothing in it";
    if (!OsFileExists(directory))
        return "no such folder";
    return "";
}

std::string KvToolBlockSignatureProblem(const uint8_t* block, size_t length)
{
    const size_t end = CL_INFO_SIGNATURE_OFFSET + 5;
    if (length < end)
        return "holds " + std::to_string(length) + " bytes: too short for the information block's signature";
    const uint8_t* signature = block + CL_INFO_SIGNATURE_OFFSET;
    bool ok = signature[4] == 0;
    for (int i = 0; i < 4 && ok; ++i)
        ok = (signature[i] & ~0x20) == "VINF"[i];
    if (ok)
        return "";
    char shown[64];
    std::snprintf(shown, sizeof shown, "bytes 2-6 are %02X %02X %02X %02X %02X, not \"VINF\" and 0", signature[0],
                  signature[1], signature[2], signature[3], signature[4]);
    return shown;
}
