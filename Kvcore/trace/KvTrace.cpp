#include "KvTrace.h"

#include "ClCallTrace.h"
#include "ClStatusNames.h"
#include "KvStatusText.h"
#include "KvVersion.h"
#include "OsPlatform.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// Correction handles may be used by several threads at once, and every export asks the trace
// first: the record below is changed only under g_traceLock. The two flags let an export that is
// not traced pass with two atomic loads and no lock.
struct KvTraceState {
    std::FILE* file = nullptr;
    bool ownsFile = false; // false for stderr
    std::string path;
    long size = 0;           // bytes in the file so far
    unsigned long calls = 0; // export calls numbered so far
};

std::mutex g_traceLock;
KvTraceState g_trace;                  // guarded by g_traceLock
std::atomic<bool> g_configured{false}; // KVCORE_TRACE was read
std::atomic<int> g_level{0};           // what is recorded; 0 while the trace is off
thread_local unsigned long t_call = 0; // this thread's export call in progress, 0 between calls

// The caller holds g_traceLock.
void KvTraceStop()
{
    g_level.store(0);
    ClObserveSerialCalls(nullptr);
    ClObserveNotes(nullptr);
    if (g_trace.ownsFile && g_trace.file != nullptr)
        std::fclose(g_trace.file);
    g_trace.file = nullptr;
    g_trace.ownsFile = false;
    g_trace.path.clear();
    g_trace.size = 0;
}

// "2026-12-16T15:40:01.123Z"
void KvTimestamp(char (&text)[32])
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    // gmtime's own result is one buffer of the whole process, which the application may use too.
#if defined(_WIN32)
    const bool known = gmtime_s(&utc, &seconds) == 0;
#else
    const bool known = gmtime_r(&seconds, &utc) != nullptr;
#endif
    char date[24] = "?";
    if (known)
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text, sizeof text, "%s.%03ldZ", date, ms);
}

// A file that the line would take past the limit is kept as "<file>.1" and a new one begun, so
// the trace never holds more than twice the limit on disk and the latest events are always there.
// A line that brings the file to exactly the limit still goes into it. The caller holds g_traceLock.
void KvRotateIfFull(size_t lineLength)
{
    if (!g_trace.ownsFile || g_trace.size + static_cast<long>(lineLength) <= KV_TRACE_FILE_LIMIT)
        return;
    std::fclose(g_trace.file);
    const std::string kept = g_trace.path + ".1";
    // On some platforms rename fails when the target exists, so the older kept file goes first.
    std::remove(kept.c_str());
    std::rename(g_trace.path.c_str(), kept.c_str());
    // A failure leaves file null, which turns off KvTracing and all recording until another
    // KvTraceStart.
    g_trace.file = std::fopen(g_trace.path.c_str(), "ab");
    g_trace.size = 0;
}

// The caller holds g_traceLock.
void KvWriteLineLocked(const std::string& text)
{
    if (g_trace.file == nullptr)
        return;
    char stamp[32];
    KvTimestamp(stamp);
    std::string line = std::string(stamp) + " ";
    if (t_call != 0)
        line += "#" + std::to_string(t_call) + " ";
    line += text + "\n";
    KvRotateIfFull(line.size());
    if (g_trace.file == nullptr)
        return; // the file could not be begun anew: the trace ends
    std::fwrite(line.data(), 1, line.size(), g_trace.file);
    std::fflush(g_trace.file);
    g_trace.size += static_cast<long>(line.size());
}

// One whole line, never mixed with another thread's.
void KvWriteLine(const std::string& text)
{
    std::lock_guard<std::mutex> hold(g_traceLock);
    KvWriteLineLocked(text);
}

// Bytes 01 BF with label "sent" append " sent [01 BF]", high digit first. Null or empty data
// appends nothing, not even the label.
void KvAppendHex(std::string& text, const char* label, const uint8_t* bytes, uint32_t count)
{
    if (bytes == nullptr || count == 0)
        return;
    static const char kDigits[] = "0123456789ABCDEF";
    text += " ";
    text += label;
    text += " [";
    for (uint32_t i = 0; i < count; ++i) {
        text += i ? " " : "";
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    text += "]";
}

void KvTraceSerialCall(const ClSerialCall& call)
{
    char head[256];
    if (call.port >= 0)
        std::snprintf(head, sizeof head, "serial %s port %lld %s", call.library, static_cast<long long>(call.port),
                      call.function);
    else
        std::snprintf(head, sizeof head, "serial %s %s", call.library, call.function);
    // Arguments and bytes go into the string rather than a fixed buffer, so a 512-byte read is
    // shown whole.
    std::string text = head;
    if (call.arguments != nullptr && call.arguments[0] != '\0')
        text += std::string(" ") + call.arguments;
    KvAppendHex(text, "sent", call.sent, call.sentCount);
    KvAppendHex(text, "received", call.received, call.receivedCount);
    char tail[96];
    // A result without a name still shows its number: 5 gives " -> 5 (0.120 ms)".
    const char* name = call.hasResult ? ClStatusName(call.result) : nullptr;
    if (call.hasResult)
        std::snprintf(tail, sizeof tail, " -> %d %s(%.3f ms)", call.result, name != nullptr ? name : "",
                      call.elapsedMs);
    else
        std::snprintf(tail, sizeof tail, " (%.3f ms)", call.elapsedMs);
    KvWriteLine(text + tail);
}

void KvTraceDriverNote(const char* text)
{
    KvWriteLine(text);
}

// KVCORE_TRACE_LEVEL: 2 and above is the verbose level; anything else, or nothing, the default.
int KvConfiguredLevel()
{
    char text[16];
    if (!OsEnvironmentValue("KVCORE_TRACE_LEVEL", text, sizeof text))
        return KV_TRACE_CALLS;
    // Text that is no number parses as 0 and gets the default; "7" is brought down to 2.
    return std::atoi(text) >= KV_TRACE_VERBOSE ? KV_TRACE_VERBOSE : KV_TRACE_CALLS;
}

// The caller holds g_traceLock.
void KvTraceStartLocked(const char* target, int level)
{
    KvTraceStop();
    if (target == nullptr || target[0] == '\0')
        return;
    const std::string where = target;
    if (where == "stderr") {
        g_trace.file = stderr;
    } else {
        g_trace.file = std::fopen(target, "ab");
        if (g_trace.file == nullptr)
            return; // a trace that cannot be written changes nothing else
        g_trace.ownsFile = true;
        g_trace.path = where;
        if (std::fseek(g_trace.file, 0, SEEK_END) == 0)
            g_trace.size = std::ftell(g_trace.file);
    }
    ClObserveSerialCalls(KvTraceSerialCall);
    ClObserveNotes(KvTraceDriverNote);
    t_call = 0;
    KvWriteLineLocked(std::string("trace begins: Kvcore " KV_VERSION_TEXT ", level ") + std::to_string(level));
    g_level.store(level);
}

} // namespace

const char* KvTraceStatusName(KvStatus status)
{
    const KvStatusText* text = KvFindStatusText(status);
    return text != nullptr ? text->name : "unknown status";
}

void KvTraceStart(const char* target, int level)
{
    std::lock_guard<std::mutex> hold(g_traceLock);
    KvTraceStartLocked(target, level);
    g_configured.store(true);
}

bool KvTracing(int level)
{
    t_call = 0;
    if (!g_configured.load()) {
        std::lock_guard<std::mutex> hold(g_traceLock);
        if (!g_configured.load()) { // another thread's first call may have begun it meanwhile
            char target[OS_PATH_SIZE];
            KvTraceStartLocked(OsEnvironmentValue("KVCORE_TRACE", target, sizeof target) ? target : nullptr,
                               KvConfiguredLevel());
            // Only now: a thread that sees the flag without the lock finds the observers in place.
            g_configured.store(true);
        }
    }
    if (level > g_level.load())
        return false; // off (level 0), or a call left out at this level
    std::lock_guard<std::mutex> hold(g_traceLock);
    t_call = ++g_trace.calls;
    return true;
}

void KvTraceNote(const char* format, ...)
{
    if (g_level.load() == 0)
        return;
    char text[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    KvWriteLine(text);
}

void KvTraceExport(const char* function, KvStatus status, const char* format, ...)
{
    if (g_level.load() == 0) {
        t_call = 0;
        return;
    }
    char arguments[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(arguments, sizeof arguments, format, list);
    va_end(list);
    char result[64];
    std::snprintf(result, sizeof result, " -> %d %s", status, KvTraceStatusName(status));
    KvWriteLine(std::string("export ") + function + "(" + arguments + ")" + result);
    t_call = 0;
}
