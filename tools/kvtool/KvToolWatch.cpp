// kvtool watch: checks open cameras on a schedule, says when one is lost, when it answers again
// and when its settings are back, until Ctrl-C. A lost camera that answers again (the same camera
// number, on its port or another) is closed, discovered and opened again, so the open applies
// the configuration file the close wrote: the settings of the session, those made while it was
// away included, are on the camera again.
#include "KvTool.h"
#include "KvToolJson.h"
#include "KvToolPlatform.h"
#include "KvToolPresence.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

enum class WatchState { Present, Lost, GaveUp, Moved };

struct Watched {
    uint32_t key = 0; // the key the camera is open under now
    KvCameraHandle handle = nullptr;
    uint32_t number = 0;
    WatchState state = WatchState::Present;
    Clock::time_point lostAt;
    std::string lostSince; // the time of the lost line
};

// Seconds from 0.05 to one day, decimal; false for anything else.
bool ParseSeconds(const std::string& text, double* seconds)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0.05 || value > 86400)
        return false;
    *seconds = value;
    return true;
}

// "2027-01-05T02:40:01.123Z": the wall clock in UTC, so lines of several machines compare.
std::string NowText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char text[40] = "";
    if (const std::tm* utc = std::gmtime(&seconds))
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc->tm_year + 1900,
                      utc->tm_mon + 1, utc->tm_mday, utc->tm_hour, utc->tm_min, utc->tm_sec, millis);
    return text;
}

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class Reporter {
public:
    explicit Reporter(bool json) : json_(json) {}

    // One line per change at `time`; `event` holds what the line says beyond its time, key and state.
    void Line(const Watched& camera, const char* state, const KvJson& event, const std::string& text,
              const std::string& time = NowText())
    {
        if (json_) {
            KvJson line = {{"time", time}, {"key", camera.key}, {"cameraNumber", camera.number}, {"state", state}};
            for (auto item = event.begin(); item != event.end(); ++item)
                line[item.key()] = item.value();
            KvToolPrintJsonLine(line);
            return;
        }
        std::printf("%s key %u (camera %u): %s%s%s\n", time.c_str(), camera.key, camera.number, state,
                    text.empty() ? "" : ": ", text.c_str());
        // A watcher's lines are read as they come (a pipe, a log follower).
        std::fflush(stdout);
    }

private:
    bool json_;
};

std::string ListSettings(const KvJson& settings)
{
    std::string text;
    for (auto item = settings.begin(); item != settings.end(); ++item)
        text += (text.empty() ? "" : " ") + item.key() + "=" + item.value().dump();
    return text.empty() ? "none" : text;
}

void ReportLost(Reporter& out, Watched& camera, KvToolPresence presence, uint32_t answering)
{
    camera.state = WatchState::Lost;
    camera.lostAt = Clock::now();
    camera.lostSince = NowText();
    const bool other = presence == KvToolPresence::OtherCamera;
    const std::string reason = other ? "camera " + std::to_string(answering) + " answers on its port" : "no answer";
    KvJson event = {{"reason", reason}};
    if (other)
        event["answering"] = answering;
    // The line's time is the one later lines give as lostSince: one reading of the clock.
    out.Line(camera, "lost", event, reason, camera.lostSince);
}

// The lost camera answers again under `key`: said, then brought back with its settings.
void Bring(Reporter& out, const KvToolOptions& options, Watched& camera, uint32_t key, bool restore)
{
    const double away = SecondsSince(camera.lostAt);
    char awayText[32];
    std::snprintf(awayText, sizeof awayText, "%.3f", away);
    out.Line(camera, "back",
             {{"lostSince", camera.lostSince}, {"secondsLost", std::round(away * 1000) / 1000}, {"newKey", key}},
             std::string("after ") + awayText + " s" + (key != camera.key ? ", as key " + std::to_string(key) : ""));
    if (!restore) {
        if (key != camera.key) {
            // The session stays on the old port, where nothing answers; following the camera
            // would need the open this run was told not to make.
            camera.state = WatchState::Moved;
            out.Line(camera, "moved", {{"newKey", key}},
                     "answers as key " + std::to_string(key) + "; not followed (--no-restore)");
        } else {
            camera.state = WatchState::Present;
        }
        return;
    }
    const Clock::time_point start = Clock::now();
    KvToolRestore result = KvToolRestoreCamera(options, &camera.handle, camera.number);
    if (!result.opened) {
        // The old session is closed (its settings are in the file); the next round tries again.
        out.Line(camera, "lost", {{"reason", result.error}}, "not restored: " + result.error);
        return;
    }
    const uint32_t oldKey = camera.key;
    camera.key = result.key;
    camera.state = WatchState::Present;
    char took[32];
    std::snprintf(took, sizeof took, "%.3f", SecondsSince(start));
    KvJson event = {{"oldKey", oldKey}, {"settings", result.restored}, {"secondsToRestore", std::atof(took)}};
    std::string text = ListSettings(result.restored) + " (" + took + " s)";
    if (!result.notRestored.empty()) {
        event["notRestored"] = result.notRestored;
        text += "; not restored: " + result.notRestored.dump();
    }
    out.Line(camera, "restored", event, text);
}

// One round for one camera.
void Check(Reporter& out, const KvToolOptions& options, Watched& camera, bool restore, double patience)
{
    uint32_t answering = 0;
    if (camera.state == WatchState::Present) {
        const KvToolPresence presence = KvToolCheckPresence(camera.handle, camera.number, &answering);
        if (presence != KvToolPresence::Present)
            ReportLost(out, camera, presence, answering);
        return;
    }
    if (camera.state != WatchState::Lost)
        return;
    // Back on its own port: the session's read proves it. Anywhere else: discovery finds it.
    if (camera.handle != nullptr &&
        KvToolCheckPresence(camera.handle, camera.number, &answering) == KvToolPresence::Present) {
        Bring(out, options, camera, camera.key, restore);
        return;
    }
    std::vector<KvCameraDescriptor> cameras;
    uint32_t key = 0;
    if (KvToolDiscover(options, &cameras) == kExitOk && KvToolFindCamera(cameras, camera.number, &key)) {
        Bring(out, options, camera, key, restore);
        return;
    }
    if (patience > 0 && SecondsSince(camera.lostAt) >= patience) {
        camera.state = WatchState::GaveUp;
        if (camera.handle != nullptr)
            KvCloseCamera(camera.handle);
        camera.handle = nullptr;
        out.Line(camera, "gave-up", {{"lostSince", camera.lostSince}},
                 "lost since " + camera.lostSince + ", longer than --patience; its session is closed");
    }
}

} // namespace

int KvToolWatch(const KvToolOptions& options)
{
    if (options.args.empty())
        return KvToolError(kExitUsage, "usage: kvtool watch KEY... [--every SECONDS] [--patience SECONDS] "
                                       "[--no-restore] [--json]");
    std::string text;
    double every = 1.0, patience = 0;
    if (KvToolFlag(options, "every", &text) && !ParseSeconds(text, &every))
        return KvToolError(kExitUsage, "--every takes seconds from 0.05 to 86400, not '%s'", text.c_str());
    if (KvToolFlag(options, "patience", &text) && !ParseSeconds(text, &patience))
        return KvToolError(kExitUsage, "--patience takes seconds from 0.05 to 86400, not '%s'", text.c_str());
    const bool restore = !KvToolFlag(options, "no-restore", &text);
    std::vector<uint32_t> keys;
    for (const std::string& arg : options.args) {
        uint32_t key = 0;
        if (!KvToolParseU32(arg, &key))
            return KvToolError(kExitUsage, "'%s' is not a camera key (kvtool enum lists the keys)", arg.c_str());
        for (uint32_t seen : keys)
            if (seen == key)
                return KvToolError(kExitUsage, "key %u is given twice", key);
        keys.push_back(key);
    }

    std::vector<Watched> cameras(keys.size());
    // Every session is closed at the end, whatever path the run takes: the close writes the
    // camera's configuration file.
    struct CloseAll {
        std::vector<Watched>& cameras;
        ~CloseAll()
        {
            for (Watched& camera : cameras)
                if (camera.handle != nullptr)
                    KvCloseCamera(camera.handle);
        }
    } closeAll{cameras};
    for (size_t i = 0; i < keys.size(); ++i) {
        // A key that cannot be opened is refused before any camera is watched.
        if (int rc = KvToolOpen(options, std::to_string(keys[i]), &cameras[i].handle)) {
            cameras[i].handle = nullptr;
            return rc;
        }
        int32_t number = 0, unused = 0;
        KvGetCameraInfo(cameras[i].handle, KV_INFO_CAMERA_NUMBER, &number, &unused);
        cameras[i].key = keys[i];
        cameras[i].number = static_cast<uint32_t>(number);
    }

    static std::atomic<bool> interrupted{false};
    KvToolCatchInterrupt(&interrupted);
    Reporter out(options.json);
    for (Watched& camera : cameras) {
        uint32_t answering = 0;
        const KvToolPresence presence = KvToolCheckPresence(camera.handle, camera.number, &answering);
        if (presence == KvToolPresence::Present)
            out.Line(camera, "present", KvJson::object(), "");
        else
            ReportLost(out, camera, presence, answering);
    }
    while (!interrupted) {
        const Clock::time_point next = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(every));
        // Ctrl-C is seen within 50 ms of the wait.
        while (!interrupted && Clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        size_t watching = 0;
        for (Watched& camera : cameras) {
            if (interrupted)
                break;
            Check(out, options, camera, restore, patience);
            watching += camera.state == WatchState::Present || camera.state == WatchState::Lost;
        }
        if (!interrupted && watching == 0) {
            // The end of the stream of lines is a line as well.
            if (!options.json)
                return KvToolError(kExitFailure, "no camera is left to watch");
            KvToolPrintJsonLine(KvJson{{"error", "no camera is left to watch"}, {"exitCode", kExitFailure}});
            return kExitFailure;
        }
    }
    return kExitOk;
}
