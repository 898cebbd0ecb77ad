// The routes of `kvtool serve` over the page, the cameras and the server itself.
#include "KvServeRoutes.h"

#include "KvServePage.h"
#include "KvServeRequests.h"

#include <chrono>

namespace {

// How long a camera read waits for the driver thread busy with a request's call (a camera
// opening takes up to seconds) before it answers with the last values read. While the thread
// runs a job (an export, a selftest, the doctor: minutes) a read does not wait at all.
const std::chrono::milliseconds kReadWait(1500);
// What a read refused meanwhile suggests as the time to ask again, in seconds.
const char* const kRetryAfter = "2";

// Runs `work` on the driver thread and sends what it answers.
template <typename Work>
void OnDriver(KvServeState& state, KvServeResponse& response, const std::string& what, Work work)
{
    // Stays so when the driver thread has ended (the server is stopping) and the work never ran.
    KvServeReply reply = KvServeError(503, "the server is stopping");
    state.driver.Run(what, [&] { reply = work(); });
    KvServeSend(response, reply);
}

std::string Camera(const KvServeRequest& request)
{
    return "camera " + std::to_string(request.key);
}

// A read of the camera (information, parameters, status): from the driver when it can answer
// soon, else the last answer of that read with its age, or nothing when there was none.
// `waitLimited`: waits at most kReadWait behind a request's call even with nothing kept.
struct CameraRead {
    KvServeReply reply;
    std::string busy;   // what the driver does instead, "" when it answered
    bool stale = false; // reply is the last answer, read `age` ago
    std::chrono::seconds age{0};
};

template <typename Work>
CameraRead ReadCamera(KvServeState& state, const KvServeRequest& request, const std::string& what, bool waitLimited,
                      Work work)
{
    CameraRead read;
    read.reply = KvServeError(503, "the server is stopping");
    read.busy = state.driver.JobActivity();
    KvServeLastReads::Reading last;
    const bool kept = state.lastReads.Last(what, request.key, &last);
    if (read.busy.empty()) {
        // Behind a request's call (seconds at most) a read with nothing kept waits its turn: the
        // first reads after the server starts wait for its discovery, as the camera list does.
        const std::string task = "reading " + Camera(request) + "'s " + what;
        bool answered = true;
        if (kept || waitLimited)
            answered = state.driver.RunWithin(task, [&] { read.reply = work(); }, kReadWait);
        else
            state.driver.Run(task, [&] { read.reply = work(); });
        if (answered) {
            if (read.reply.status == 200)
                state.lastReads.Keep(what, request.key, read.reply.body);
            return read;
        }
        read.busy = state.driver.Activity();
    }
    if (kept) {
        read.stale = true;
        read.reply = KvServeReply{200, last.body};
        read.age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - last.at);
    }
    return read;
}

// The read as the answer: a last answer keeps its body, marked by an Age header (seconds since it
// was read, as HTTP caches say it) and X-Kvtool-Busy; a camera never read so while the driver is
// busy gets a 503 with Retry-After and what the driver does (the job's number among it).
void SendCameraRead(KvServeResponse& response, const KvServeRequest& request, const std::string& what,
                    const CameraRead& read)
{
    if (read.busy.empty()) {
        KvServeSend(response, read.reply);
        return;
    }
    response.Set("X-Kvtool-Busy", read.busy);
    if (!read.stale) {
        response.Set("Retry-After", kRetryAfter);
        KvServeSend(response, KvServeError(503, Camera(request) + "'s " + what + " cannot be read now: the driver is " +
                                                    read.busy + " and they were not read before; ask again "
                                                    "when GET /api/server says it is idle"));
        return;
    }
    response.Set("Age", std::to_string(read.age.count()));
    KvServeSend(response, read.reply);
}

} // namespace

void KvServePage(KvServeState&, const KvServeRequest& request, KvServeResponse& response)
{
    const KvServePageFile* file = KvServeFindPageFile(request.path == "/" ? "/index.html" : request.path);
    if (file == nullptr) {
        KvServeSend(response, KvServeError(404, "no such page"));
        return;
    }
    // The page loads nothing from elsewhere and runs no inline script.
    response.Set("Content-Security-Policy", "default-src 'self'; img-src 'self' blob: data:; "
                                            "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    response.type = file->type;
    response.body = file->content;
}

void KvServeListCameras(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    KvServeReply listed;
    if (state.cameras.Listed(&listed))
        KvServeSend(response, listed); // no driver call: at once, whatever the driver does
    else
        OnDriver(state, response, "listing the cameras", [&] { return state.cameras.List(); });
}

void KvServeDiscoverCameras(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    // A key of the new discovery may name another camera: the last reads go with the old list.
    state.lastReads.Forget();
    OnDriver(state, response, "discovering the cameras", [&] { return state.cameras.Discover(); });
}

void KvServeCameraInfo(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    SendCameraRead(response, request, "information",
                   ReadCamera(state, request, "information", false, [&] { return state.cameras.Info(request.key); }));
}

void KvServeCameraParameters(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    SendCameraRead(response, request, "parameters",
                   ReadCamera(state, request, "parameters", false, [&] { return state.cameras.Parameters(request.key); }));
}

void KvServeSetCameraParameters(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    KvJson body;
    if (KvServeBody(request, response, &body))
        OnDriver(state, response, "setting " + Camera(request) + "'s parameters",
                 [&] { return state.cameras.SetParameters(request.key, body); });
}

void KvServeCameraCommand(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    const std::string& command = request.params[1];
    OnDriver(state, response, "sending " + command + " to " + Camera(request),
             [&] { return state.cameras.Command(request.key, command); });
}

void KvServeCameraStatus(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    CameraRead read = ReadCamera(state, request, "status", true, [&] { return state.cameras.Status(request.key); });
    if (!read.busy.empty()) {
        // A status poll never fails for a busy driver: without a last status, "status" is null.
        if (!read.stale)
            read.reply = KvServeReply{200, KvJson{{"status", nullptr}}};
        read.reply.body["stale"] = true;
        read.reply.body["busy"] = read.busy;
        read.reply.body["age"] = read.stale ? KvJson(read.age.count()) : KvJson(nullptr);
        response.Set("X-Kvtool-Busy", read.busy);
        if (read.stale)
            response.Set("Age", std::to_string(read.age.count()));
        read.busy.clear();
    }
    SendCameraRead(response, request, "status", read);
}

void KvServeReadEeprom(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    OnDriver(state, response, "reading " + Camera(request) + "'s EEPROM",
             [&] { return state.cameras.EepromRead(request.key); });
}

void KvServeWriteEeprom(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    KvJson body;
    if (KvServeBody(request, response, &body))
        OnDriver(state, response, "programming " + Camera(request) + "'s EEPROM",
                 [&] { return state.cameras.EepromWrite(request.key, body); });
}

void KvServeCloseCamera(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    OnDriver(state, response, "closing " + Camera(request), [&] { return state.cameras.Close(request.key); });
}

void KvServeServerState(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    KvServeSend(response, KvServeReply{200, KvJson{{"busy", state.driver.Activity()},
                                                   {"files", state.files.Enabled()},
                                                   {"trace", state.cameras.Options().trace.empty()
                                                                 ? KvJson(nullptr)
                                                                 : KvJson(state.cameras.Options().trace)}}});
}

// The driver reads its trace setting once, at its first call: the trace is chosen when the
// server starts (--trace FILE), and this says which it is.
void KvServeTraceState(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    const std::string& trace = state.cameras.Options().trace;
    KvServeSend(response, KvServeReply{200, KvJson{{"on", !trace.empty()},
                                                   {"file", trace.empty() ? KvJson(nullptr) : KvJson(trace)}}});
}

void KvServeSetTrace(KvServeState&, const KvServeRequest&, KvServeResponse& response)
{
    KvServeSend(response, KvServeError(409, "the driver takes its trace setting when it starts: restart "
                                            "kvtool serve with --trace FILE to record a trace, or without it "
                                            "to record none"));
}

void KvServeShutdown(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    state.stopAsked = true;
    KvServeSend(response, KvServeReply{200, KvJson{{"stopping", true}}});
}
