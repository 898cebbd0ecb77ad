// The transport of `kvtool serve`: HTTP/1.1 over TCP with asynchronous I/O, so that a client that
// sends slowly, or not at all, holds a connection and nothing more. One thread reads and writes
// every connection; a request that must wait for something (the driver thread) is handled on a
// small pool of workers, every other one at once on the I/O thread. A request's head and body
// must arrive within a time, and within limits of size; the number of connections is bounded,
// and connections beyond it wait in the system's listen queue.
#ifndef KV_SERVE_LISTENER_H
#define KV_SERVE_LISTENER_H

#include "KvServeHttp.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct KvServeLimits {
    size_t headerBytes = 16 * 1024;            // the request line and every header line together
    size_t bodyBytes = 64 * 1024;              // a RowMask of every row, written out, fits many times
    std::chrono::milliseconds readTime{10000}; // for one request's head and body, from its first byte on
    size_t connections = 512;                  // open at once; the system's descriptor limit is far above
    size_t workers = 32;                       // requests handled at once that may wait
};

// What the listener asks of the server for each request.
struct KvServeHandlers {
    // With the head read (no body yet): false, with `refusal` filled, when the request is refused
    // before its body is read.
    std::function<bool(const KvServeRequest& head, KvServeResponse* refusal)> admit;
    // True when handling the request may wait (it then runs on a worker).
    std::function<bool(const KvServeRequest& request)> waits;
    std::function<void(const KvServeRequest& request, KvServeResponse& response)> handle;
    // An answer the transport gives itself (the head or body too large, a malformed request).
    std::function<void(int status, const std::string& message, KvServeResponse& response)> refuse;
};

class KvServeListener {
public:
    explicit KvServeListener(const KvServeLimits& limits = KvServeLimits());
    ~KvServeListener(); // stops
    KvServeListener(const KvServeListener&) = delete;
    KvServeListener& operator=(const KvServeListener&) = delete;

    // Binds `address` (a numeric address or a name of this machine) at `port` (0: any free one)
    // and returns the port bound, or 0 with `why` filled.
    int Bind(const std::string& address, int port, std::string* why);
    // Starts serving on the bound address with `handlers`.
    void Start(KvServeHandlers handlers);
    // Stops accepting, closes every connection and waits for the requests being handled.
    void Stop();

    struct Impl; // the sockets and threads, known to KvServeListener.cpp alone

private:
    std::unique_ptr<Impl> m_impl;
};

#endif
