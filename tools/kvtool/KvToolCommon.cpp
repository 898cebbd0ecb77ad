// What kvtool's subcommands share: messages, number parsing, discovery and opening by key.
#include "KvTool.h"

#include "KvNames.h"
#include "OsPlatform.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

int KvToolError(int code, const char* format, ...)
{
    std::fputs("kvtool: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return code;
}

std::string KvToolStatusText(KvStatus status)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s (%d): %s", KvStatusName(status), status, KvStatusMeaning(status));
    return text;
}

bool KvToolParseU32(const std::string& text, uint32_t* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    bool negative = text[0] == '-';
    unsigned long long magnitude = std::strtoull(text.c_str() + (negative ? 1 : 0), &end, 0);
    if (*end != '\0' || magnitude > 0xFFFFFFFFull || (negative && magnitude > 0x80000000ull))
        return false;
    *value = static_cast<uint32_t>(negative ? 0x100000000ull - magnitude : magnitude);
    return true;
}

bool KvToolParseI32(const std::string& text, int32_t* value)
{
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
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

std::string KvToolJsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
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
    cameras->assign(64, KvCameraDescriptor{});
    uint32_t count = static_cast<uint32_t>(cameras->size());
    KvStatus status = KvEnumCameras(options.directory.empty() ? nullptr : options.directory.c_str(),
                                    cameras->data(), &count);
    done = true;
    if (progress.joinable())
        progress.join();
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "discovery failed: %s", KvToolStatusText(status).c_str());
    cameras->resize(count);
    return kExitOk;
}

int KvToolOpen(const KvToolOptions& options, const std::string& keyText, KvCameraHandle* camera)
{
    uint32_t key = 0;
    if (!KvToolParseU32(keyText, &key))
        return KvToolError(kExitUsage, "'%s' is not a camera key (kvtool enum lists the keys)", keyText.c_str());
    std::vector<KvCameraDescriptor> cameras;
    int rc = KvToolDiscover(options, &cameras);
    if (rc != kExitOk)
        return rc;
    KvStatus status = KvOpenCamera(key, camera);
    if (status == KV_ERROR_NOT_FOUND)
        return KvToolError(kExitFailure, "no camera with key %u: %u camera(s) found (kvtool enum lists them)", key,
                           static_cast<unsigned>(cameras.size()));
    if (status != KV_SUCCESS)
        return KvToolError(kExitFailure, "cannot open camera %u: %s", key, KvToolStatusText(status).c_str());
    return kExitOk;
}
