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
    // Previews live in a folder of this run's own that no other user can enter; its name says
    // nothing of the token.
    std::string why;
    state.workFolder = KvToolMakePrivateFolder("kvtool-serve-", &why);
    if (state.workFolder.empty())
        return KvToolError(kExitFailure, "cannot make the server's work folder in the temporary folder: %s",
                           why.c_str());

    KvServeListener server;
    int bound = server.Bind(listen, port, &why);
    if (bound <= 0) {
        std::error_code error;
        std::filesystem::remove_all(state.workFolder, error);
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
    KvToolCatchStop(&interrupted);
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
    // Stopping stops work instead of finishing it: every job is cancelled first (a running export
    // ends within a frame and keeps what it wrote under its temporary name), then every camera is
    // closed (its configuration file written), and only then the HTTP server, which waits for its
    // requests; those still waiting for the driver are answered that the server is stopping.
    state.jobs.CancelAll();
    state.driver.Stop([&state] { state.cameras.CloseAll(); });
    server.Stop();
    std::error_code error;
    std::filesystem::remove_all(state.workFolder, error);
    std::printf("kvtool serve: stopped; every camera closed\n");
    return kExitOk;
}
