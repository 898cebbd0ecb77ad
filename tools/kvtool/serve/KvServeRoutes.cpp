// The routes of `kvtool serve`: the checks before every request, the page, the cameras.
#include "KvServeServer.h"

#include "KvServeHttp.h"
#include "KvServePage.h"
#include "KvServeSecurity.h"

#include <chrono>

void KvServeInstallJobRoutes(httplib::Server& server, KvServeState& state);

namespace {

// How long a status request waits for the driver thread before it answers with the last status
// read: a camera opening takes up to seconds, a correction can take longer.
const std::chrono::milliseconds kStatusWait(1500);

// Host, Origin and token, before routing and before any body is read.
httplib::Server::HandlerResponse Admit(const KvServeState& state, const httplib::Request& request,
                                       httplib::Response& response)
{
    // Every answer: no caching of camera data, no framing by other sites, and the token in the
    // page's address never sent on as a referrer.
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    const std::string host = request.get_header_value("Host");
    if (!KvServeHostAllowed(host, state.listen, state.port)) {
        KvServeSend(response, KvServeError(403, "the Host header '" + host + "' does not name this server"));
        return httplib::Server::HandlerResponse::Handled;
    }
    if (request.has_header("Origin") &&
        !KvServeOriginAllowed(request.get_header_value("Origin"), state.listen, state.port)) {
        KvServeSend(response, KvServeError(403, "requests from the page of another site are refused (Origin '" +
                                                    request.get_header_value("Origin") + "')"));
        return httplib::Server::HandlerResponse::Handled;
    }
    // The body limit holds for bodies of a declared length; a chunked body, or one that runs to the
    // connection's end, would be read whole before any check.
    if (request.method == "POST" &&
        (request.has_header("Transfer-Encoding") || !request.has_header("Content-Length"))) {
        KvServeSend(response, KvServeError(411, "a request body needs a Content-Length (curl: -d '' for an "
                                                "empty one); chunked bodies are not taken"));
        return httplib::Server::HandlerResponse::Handled;
    }
    if (request.path.rfind("/api/", 0) == 0 || request.path == "/api") {
        const std::string given = KvServeBearerToken(request.get_header_value("Authorization"));
        if (!KvServeSameSecret(given, state.token)) {
            response.set_header("WWW-Authenticate", "Bearer");
            KvServeSend(response, KvServeError(401, given.empty() ? "the token is missing: send the header "
                                                                    "\"Authorization: Bearer TOKEN\" with the token "
                                                                    "kvtool serve printed"
                                                                  : "the token is wrong"));
            return httplib::Server::HandlerResponse::Handled;
        }
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// Runs `work` on the driver thread and sends what it answers.
template <typename Work>
void OnDriver(KvServeState& state, httplib::Response& response, const std::string& what, Work work)
{
    // Stays so when the driver thread has ended (the server is stopping) and the work never ran.
    KvServeReply reply = KvServeError(503, "the server is stopping");
    state.driver.Run(what, [&] { reply = work(); });
    KvServeSend(response, reply);
}

void InstallPage(httplib::Server& server)
{
    server.Get(R"(/|/index\.html|/panel\.js|/panel\.css)", [](const httplib::Request& request,
                                                              httplib::Response& response) {
        const KvServePageFile* file = KvServeFindPageFile(request.path == "/" ? "/index.html" : request.path);
        if (file == nullptr) {
            KvServeSend(response, KvServeError(404, "no such page"));
            return;
        }
        // The page loads nothing from elsewhere and runs no inline script.
        response.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self' blob: data:; "
                                                       "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
        response.set_content(file->content, file->type);
    });
}

void InstallCameraRoutes(httplib::Server& server, KvServeState& state)
{
    server.Get("/api/cameras", [&state](const httplib::Request&, httplib::Response& response) {
        KvServeReply listed;
        if (state.cameras.Listed(&listed))
            KvServeSend(response, listed); // no driver call: at once, whatever the driver does
        else
            OnDriver(state, response, "listing the cameras", [&] { return state.cameras.List(); });
    });
    server.Post("/api/cameras/discover", [&state](const httplib::Request&, httplib::Response& response) {
        OnDriver(state, response, "discovering the cameras", [&] { return state.cameras.Discover(); });
    });
    server.Get(R"(/api/cameras/([^/]+)/info)", [&state](const httplib::Request& request, httplib::Response& response) {
        uint32_t key = 0;
        if (KvServeKey(request, response, &key))
            OnDriver(state, response, "reading camera " + std::to_string(key) + "'s information",
                     [&] { return state.cameras.Info(key); });
    });
    server.Get(R"(/api/cameras/([^/]+)/parameters)",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   uint32_t key = 0;
                   if (KvServeKey(request, response, &key))
                       OnDriver(state, response, "reading camera " + std::to_string(key) + "'s parameters",
                                [&] { return state.cameras.Parameters(key); });
               });
    server.Post(R"(/api/cameras/([^/]+)/parameters)",
                [&state](const httplib::Request& request, httplib::Response& response) {
                    uint32_t key = 0;
                    KvJson body;
                    if (KvServeKey(request, response, &key) && KvServeBody(request, response, &body))
                        OnDriver(state, response, "setting camera " + std::to_string(key) + "'s parameters",
                                 [&] { return state.cameras.SetParameters(key, body); });
                });
    server.Post(R"(/api/cameras/([^/]+)/commands/([^/]+))",
                [&state](const httplib::Request& request, httplib::Response& response) {
                    uint32_t key = 0;
                    const std::string command = request.matches[2];
                    if (KvServeKey(request, response, &key))
                        OnDriver(state, response, "sending " + command + " to camera " + std::to_string(key),
                                 [&] { return state.cameras.Command(key, command); });
                });
    server.Get(R"(/api/cameras/([^/]+)/status)", [&state](const httplib::Request& request,
                                                          httplib::Response& response) {
        uint32_t key = 0;
        if (!KvServeKey(request, response, &key))
            return;
        KvServeReply reply;
        bool answered = state.driver.RunWithin(
            "reading camera " + std::to_string(key) + "'s status", [&] { reply = state.cameras.Status(key); },
            kStatusWait);
        std::lock_guard<std::mutex> lock(state.statusMutex);
        if (answered) {
            if (reply.status == 200)
                state.lastStatus[key] = reply.body["status"];
        } else {
            // The driver thread is busy: the last status read, marked as such, and what it does.
            auto last = state.lastStatus.find(key);
            reply =
                KvServeReply{200, KvJson{{"status", last == state.lastStatus.end() ? KvJson(nullptr) : last->second},
                                         {"stale", true},
                                         {"busy", state.driver.Activity()}}};
        }
        KvServeSend(response, reply);
    });
    server.Get(R"(/api/cameras/([^/]+)/eeprom)",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   uint32_t key = 0;
                   if (KvServeKey(request, response, &key))
                       OnDriver(state, response, "reading camera " + std::to_string(key) + "'s EEPROM",
                                [&] { return state.cameras.EepromRead(key); });
               });
    server.Post(R"(/api/cameras/([^/]+)/eeprom)",
                [&state](const httplib::Request& request, httplib::Response& response) {
                    uint32_t key = 0;
                    KvJson body;
                    if (KvServeKey(request, response, &key) && KvServeBody(request, response, &body))
                        OnDriver(state, response, "programming camera " + std::to_string(key) + "'s EEPROM",
                                 [&] { return state.cameras.EepromWrite(key, body); });
                });
    server.Post(R"(/api/cameras/([^/]+)/close)",
                [&state](const httplib::Request& request, httplib::Response& response) {
                    uint32_t key = 0;
                    if (KvServeKey(request, response, &key))
                        OnDriver(state, response, "closing camera " + std::to_string(key),
                                 [&] { return state.cameras.Close(key); });
                });
}

void InstallServerRoutes(httplib::Server& server, KvServeState& state)
{
    server.Get("/api/server", [&state](const httplib::Request&, httplib::Response& response) {
        KvServeSend(response, KvServeReply{200, KvJson{{"busy", state.driver.Activity()},
                                                       {"files", state.files.Enabled()},
                                                       {"trace", state.cameras.Options().trace.empty()
                                                                     ? KvJson(nullptr)
                                                                     : KvJson(state.cameras.Options().trace)}}});
    });
    // The driver reads its trace setting once, at its first call: the trace is chosen when the
    // server starts (--trace FILE), and this says which it is.
    server.Get("/api/trace", [&state](const httplib::Request&, httplib::Response& response) {
        const std::string& trace = state.cameras.Options().trace;
        KvServeSend(response, KvServeReply{200, KvJson{{"on", !trace.empty()},
                                                       {"file", trace.empty() ? KvJson(nullptr) : KvJson(trace)}}});
    });
    server.Post("/api/trace", [](const httplib::Request&, httplib::Response& response) {
        KvServeSend(response, KvServeError(409, "the driver takes its trace setting when it starts: restart "
                                                "kvtool serve with --trace FILE to record a trace, or without it "
                                                "to record none"));
    });
    server.Post("/api/shutdown", [&state](const httplib::Request&, httplib::Response& response) {
        state.stopAsked = true;
        KvServeSend(response, KvServeReply{200, KvJson{{"stopping", true}}});
    });
}

} // namespace

void KvServeInstallRoutes(httplib::Server& server, KvServeState& state)
{
    server.set_pre_routing_handler([&state](const httplib::Request& request, httplib::Response& response) {
        return Admit(state, request, response);
    });
    // Answers httplib makes itself (no such route, a body over the limit) get a JSON body too.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& request, httplib::Response& response) {
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            std::string message = response.status == 413   ? "the request body is larger than this server takes"
                                  : response.status == 404 ? "no such resource: " + request.method + " " + request.path
                                                           : httplib::detail::status_message(response.status);
            KvServeSend(response, KvServeError(response.status, message));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        std::string message = "the server failed on this request";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message += std::string(": ") + e.what();
        } catch (...) {
        }
        KvServeSend(response, KvServeError(500, message));
    });
    InstallPage(server);
    InstallCameraRoutes(server, state);
    InstallServerRoutes(server, state);
    KvServeInstallJobRoutes(server, state);
}
