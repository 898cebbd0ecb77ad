// What one run of `kvtool serve` holds; KvServeRouteTable answers the HTTP requests over it.
#ifndef KV_SERVE_SERVER_H
#define KV_SERVE_SERVER_H

#include "KvServeCameras.h"
#include "KvServeDriverThread.h"
#include "KvServeFiles.h"
#include "KvServeJobs.h"
#include "KvServeLastReads.h"

#include <atomic>
#include <condition_variable>
#include <string>

struct KvServeState {
    KvServeState(const KvToolOptions& options, const std::string& filesFolder) : cameras(options), files(filesFolder) {}
    KvServeCameras cameras; // driver thread only
    KvServeJobs jobs;
    KvServeFiles files;
    std::string token;
    std::string listen; // the address as given, and as the Host header must name it
    int port = 0;
    std::string workFolder; // the server's own files (previews), removed at the end

    // The last reads of each camera, for the answers given while the driver thread is busy.
    KvServeLastReads lastReads;

    // Set by POST /api/shutdown or a signal; the main thread waits for it.
    std::atomic<bool> stopAsked{false};

    // Last, so that it is destroyed (its queue run and its thread ended) before what it uses.
    KvServeDriverThread driver;
};

#endif
