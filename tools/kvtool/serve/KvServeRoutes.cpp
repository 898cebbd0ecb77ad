// The routes of `kvtool serve` over the page, the cameras and the server itself.
#include "KvServeRoutes.h"

#include "KvServePage.h"
#include "KvServeRequests.h"

#include <chrono>

namespace {

// How long a status request waits for the driver thread before it answers with the last status
// read: a camera opening takes up to seconds, a correction can take longer.
const std::chrono::milliseconds kStatusWait(1500);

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
    OnDriver(state, response, "discovering the cameras", [&] { return state.cameras.Discover(); });
}

void KvServeCameraInfo(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    OnDriver(state, response, "reading " + Camera(request) + "'s information",
             [&] { return state.cameras.Info(request.key); });
}

void KvServeCameraParameters(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    OnDriver(state, response, "reading " + Camera(request) + "'s parameters",
             [&] { return state.cameras.Parameters(request.key); });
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
    const uint32_t key = request.key;
    KvServeReply reply;
    bool answered = state.driver.RunWithin(
        "reading " + Camera(request) + "'s status", [&] { reply = state.cameras.Status(key); }, kStatusWait);
    std::lock_guard<std::mutex> lock(state.statusMutex);
    if (answered) {
        if (reply.status == 200)
            state.lastStatus[key] = reply.body["status"];
    } else {
        // The driver thread is busy: the last status read, marked as such, and what it does.
        auto last = state.lastStatus.find(key);
        reply = KvServeReply{200, KvJson{{"status", last == state.lastStatus.end() ? KvJson(nullptr) : last->second},
                                         {"stale", true},
                                         {"busy", state.driver.Activity()}}};
    }
    KvServeSend(response, reply);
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
