#include "KvServeRouteTable.h"

#include "KvServeSecurity.h"

namespace {

// Every answer: no caching of camera data, no framing by other sites, and the token in the
// page's address never sent on as a referrer.
void AddSafetyHeaders(KvServeResponse& response)
{
    response.Set("Cache-Control", "no-store");
    response.Set("X-Frame-Options", "DENY");
    response.Set("X-Content-Type-Options", "nosniff");
    response.Set("Referrer-Policy", "no-referrer");
}

bool Refuse(KvServeResponse* response, int status, const std::string& message)
{
    KvServeSend(*response, KvServeError(status, message));
    return false;
}

// The path's segments between slashes ("/api/jobs/3" -> "api", "jobs", "3"); "/" has none.
std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> segments;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (segments.size() == 1 && segments[0].empty())
        segments.clear();
    return segments;
}

} // namespace

const std::vector<KvServeRoute>& KvServeRouteTable()
{
    static const std::vector<KvServeRoute> kRoutes = {
        // method, path, camera, driver, handler
        {"GET", "/", false, false, KvServePage},
        {"GET", "/index.html", false, false, KvServePage},
        {"GET", "/panel.js", false, false, KvServePage},
        {"GET", "/panel.css", false, false, KvServePage},
        {"GET", "/api/cameras", false, false, KvServeListCameras},
        {"POST", "/api/cameras/discover", false, true, KvServeDiscoverCameras},
        {"GET", "/api/cameras/{key}/info", true, true, KvServeCameraInfo},
        {"GET", "/api/cameras/{key}/parameters", true, true, KvServeCameraParameters},
        {"POST", "/api/cameras/{key}/parameters", true, true, KvServeSetCameraParameters},
        {"POST", "/api/cameras/{key}/commands/{command}", true, true, KvServeCameraCommand},
        {"GET", "/api/cameras/{key}/status", true, true, KvServeCameraStatus},
        {"GET", "/api/cameras/{key}/eeprom", true, true, KvServeReadEeprom},
        {"POST", "/api/cameras/{key}/eeprom", true, true, KvServeWriteEeprom},
        {"POST", "/api/cameras/{key}/close", true, true, KvServeCloseCamera},
        {"POST", "/api/cameras/{key}/selftest", true, false, KvServeStartSelftest},
        {"POST", "/api/corrections", false, false, KvServeStartCorrection},
        {"POST", "/api/exports", false, false, KvServeStartExport},
        {"POST", "/api/doctor", false, false, KvServeStartDoctor},
        {"GET", "/api/jobs", false, false, KvServeListJobs},
        {"GET", "/api/jobs/{id}", false, false, KvServeDescribeJob},
        {"POST", "/api/jobs/{id}/cancel", false, false, KvServeCancelJob},
        {"GET", "/api/jobs/{id}/files/{file}", false, false, KvServeJobFile},
        {"GET", "/api/files", false, false, KvServeListFiles},
        {"GET", "/api/server", false, false, KvServeServerState},
        {"GET", "/api/trace", false, false, KvServeTraceState},
        {"POST", "/api/trace", false, false, KvServeSetTrace},
        {"POST", "/api/shutdown", false, false, KvServeShutdown},
    };
    return kRoutes;
}

const KvServeRoute* KvServeFindRoute(const std::string& method, const std::string& path,
                                     std::vector<std::string>* params)
{
    if (path.empty() || path[0] != '/')
        return nullptr;
    const std::vector<std::string> given = Segments(path);
    for (const KvServeRoute& route : KvServeRouteTable()) {
        if (method != route.method)
            continue;
        const std::vector<std::string> pattern = Segments(route.path);
        if (pattern.size() != given.size())
            continue;
        std::vector<std::string> taken;
        bool matches = true;
        for (size_t i = 0; i < pattern.size() && matches; ++i) {
            if (pattern[i].size() > 2 && pattern[i].front() == '{' && pattern[i].back() == '}')
                taken.push_back(given[i]);
            else
                matches = pattern[i] == given[i];
        }
        if (matches) {
            *params = std::move(taken);
            return &route;
        }
    }
    return nullptr;
}

bool KvServeAdmit(const KvServeState& state, const KvServeRequest& head, KvServeResponse* refusal)
{
    AddSafetyHeaders(*refusal);
    // Only a path from "/" is matched against the routes (and the token rule of "/api/" holds for
    // it): "Xapi/server" must not reach /api/server unasked for the token.
    if (head.path.empty() || head.path[0] != '/')
        return Refuse(refusal, 400, "the request's target is a path from / (such as /api/cameras)");
    const std::string host = head.Header("host");
    if (!KvServeHostAllowed(host, state.listen, state.port))
        return Refuse(refusal, 403, "the Host header '" + host + "' does not name this server");
    if (head.Has("origin") && !KvServeOriginAllowed(head.Header("origin"), state.listen, state.port))
        return Refuse(refusal, 403,
                      "requests from the page of another site are refused (Origin '" + head.Header("origin") + "')");
    if (head.method == "POST" && (head.Has("transfer-encoding") || !head.Has("content-length")))
        return Refuse(refusal, 411, kServeLengthNeeded);
    if (head.path.rfind("/api/", 0) == 0 || head.path == "/api") {
        const std::string given = KvServeBearerToken(head.Header("authorization"));
        if (!KvServeSameSecret(given, state.token)) {
            refusal->Set("WWW-Authenticate", "Bearer");
            return Refuse(refusal, 401,
                          given.empty() ? "the token is missing: send the header \"Authorization: Bearer TOKEN\" "
                                          "with the token kvtool serve printed"
                                        : "the token is wrong");
        }
    }
    return true;
}

void KvServeRouteRequest(KvServeState& state, const KvServeRequest& given, KvServeResponse& response)
{
    AddSafetyHeaders(response);
    KvServeRequest request = given;
    const KvServeRoute* route = KvServeFindRoute(request.method, request.path, &request.params);
    if (route == nullptr) {
        KvServeSend(response, KvServeError(404, "no such resource: " + request.method + " " + request.path));
        return;
    }
    if (route->camera) {
        std::string why = KvServeParseKey(request.params.front(), &request.key);
        if (!why.empty()) {
            KvServeSend(response, KvServeError(400, why));
            return;
        }
    }
    try {
        route->handler(state, request, response);
    } catch (const KvJson::exception& error) {
        // A member of the body of a type the handler did not check for: the request is at fault.
        KvServeSend(response, KvServeError(400, std::string("the body does not have the form this request takes (") +
                                                    error.what() + "); nothing was changed"));
    }
}

KvServeHandlers KvServeMakeHandlers(KvServeState& state)
{
    KvServeHandlers handlers;
    handlers.admit = [&state](const KvServeRequest& head, KvServeResponse* refusal) {
        return KvServeAdmit(state, head, refusal);
    };
    handlers.waits = [&state](const KvServeRequest& request) {
        std::vector<std::string> params;
        const KvServeRoute* route = KvServeFindRoute(request.method, request.path, &params);
        if (route == nullptr)
            return false;
        // The camera list is answered from the last discovery at once; while a discovery runs
        // (the first one starts with the server) there is none, and the list waits for it.
        KvServeReply listed;
        return route->driver || (route->handler == KvServeListCameras && !state.cameras.Listed(&listed));
    };
    handlers.handle = [&state](const KvServeRequest& request, KvServeResponse& response) {
        KvServeRouteRequest(state, request, response);
    };
    handlers.refuse = [](int status, const std::string& message, KvServeResponse& response) {
        AddSafetyHeaders(response);
        KvServeSend(response, KvServeError(status, message));
    };
    return handlers;
}
