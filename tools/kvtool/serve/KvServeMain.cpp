// kvtool serve: the control panel in the browser and the HTTP/JSON interface, on one port.
#include "KvServeListener.h"
#include "KvServeRouteTable.h"
#include "KvServeSecurity.h"
#include "KvServeServer.h"
#include "KvToolPlatform.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

// A folder of the server's own for previews and captured output, private to this run.
std::string MakeWorkFolder(const std::string& token)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return "";
    folder /= "kvtool-serve-" + token.substr(0, 16);
    if (!std::filesystem::create_directory(folder, error) || error)
        return "";
    return folder.string();
}

} // namespace

int KvToolServe(const KvToolOptions& options)
{
    std::string text;
    int port = 0;
    if (KvToolFlag(options, "port", &text) && (!KvToolParseI32(text, &port) || port < 0 || port > 65535))
        return KvToolError(kExitUsage, "--port takes 0 (any free port) to 65535, not '%s'", text.c_str());
    std::string listen = "127.0.0.1";
    KvToolFlag(options, "listen", &listen);
    // Requests must name the server in their Host header as the address it listens on: a wildcard
    // address names no server, and every request would be refused.
    if (listen == "0.0.0.0" || listen == "::" || listen.empty())
        return KvToolError(kExitUsage,
                           "--listen takes the one address clients reach this machine by (such as "
                           "192.168.1.20), not '%s'",
                           listen.c_str());
    std::string files;
    if (KvToolFlag(options, "files", &files)) {
        std::error_code error;
        if (!std::filesystem::is_directory(files, error))
            return KvToolError(kExitFailure, "--files %s: no such folder", files.c_str());
    }
    if (!options.args.empty())
        return KvToolError(kExitUsage, "serve takes no arguments, only options (kvtool serve --help)");

    KvServeState state(options, files);
    state.token = KvServeMakeToken();
    if (state.token.empty())
        return KvToolError(kExitFailure, "the system's random source gave no token: the server does not start");
    state.listen = listen;
    state.workFolder = MakeWorkFolder(state.token);
    if (state.workFolder.empty())
        return KvToolError(kExitFailure, "cannot make the server's work folder in the temporary folder");

    KvServeListener server;
    std::string why;
    int bound = server.Bind(listen, port, &why);
    if (bound <= 0) {
        std::filesystem::remove_all(state.workFolder);
        return KvToolError(kExitFailure,
                           "cannot listen on %s port %d: the address is not this machine's, or the "
                           "port is taken (%s)",
                           listen.c_str(), port, why.c_str());
    }
    state.port = bound;
    if (!KvServeIsLoopback(listen))
        KvToolWarning("listening on %s: every machine that reaches this address can drive the cameras with the "
                      "token; the traffic is not encrypted",
                      listen.c_str());
    // The cameras are discovered while the page loads.
    state.driver.Post("discovering the cameras", [&state] { state.cameras.List(); });

    std::atomic<bool> interrupted{false};
    KvToolCatchInterrupt(&interrupted);
    server.Start(KvServeMakeHandlers(state));
    const bool ipv6 = listen.find(':') != std::string::npos;
    std::printf(
        "kvtool serve: the panel, for this run only:\n%s\n",
        ("http://" + (ipv6 ? "[" + listen + "]" : listen) + ":" + std::to_string(bound) + "/?token=" + state.token)
            .c_str());
    std::printf("Ctrl-C or POST /api/shutdown stops the server and closes the cameras.\n");
    std::fflush(stdout);

    while (!interrupted && !state.stopAsked)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    for (const KvJson& job : state.jobs.List())
        if (auto running = state.jobs.Find(job["id"].get<uint32_t>()))
            running->cancel = true;
    // Closing writes every camera's configuration file.
    state.driver.Stop([&state] { state.cameras.CloseAll(); });
    std::error_code error;
    std::filesystem::remove_all(state.workFolder, error);
    std::printf("kvtool serve: stopped; every camera closed\n");
    return kExitOk;
}
