// The HTTP messages of `kvtool serve` as its routes see them: a request read whole (its head
// checked, its body within the limit) and the reply built for it. The transport (KvServeListener)
// turns these into bytes on a connection and back; no route sees a socket.
#ifndef KV_SERVE_HTTP_H
#define KV_SERVE_HTTP_H

#include "KvToolJson.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An answer for the client: the HTTP status and the JSON body.
struct KvServeReply {
    int status = 200;
    KvJson body;
};
// {"error": message} with a 4xx or 5xx status.
KvServeReply KvServeError(int status, const std::string& message);

struct KvServeRequest {
    std::string method;                        // "GET", "POST", ...
    std::string path;                          // the target up to its query: "/api/cameras/0/info"
    std::map<std::string, std::string> header; // by lower-case name; a name sent twice is refused
    std::string body;
    // What the route's pattern took from the path: "{key}" as `key`, every "{...}" in `params`.
    uint32_t key = 0;
    std::vector<std::string> params;

    // The header's value, "" when it was not sent.
    std::string Header(const std::string& lowerName) const;
    bool Has(const std::string& lowerName) const { return header.count(lowerName) != 0; }
};

struct KvServeResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> header; // beside Content-Type and Content-Length
    std::string type = "application/json";
    std::string body;

    void Set(const std::string& name, const std::string& value);
};

// Writes reply as the response: its status and its body as JSON.
void KvServeSend(KvServeResponse& response, const KvServeReply& reply);

// The refusal (411) of a body without a declared length: chunked, or running to the end of the
// connection, it would be read before its size is known.
extern const char* const kServeLengthNeeded;

#endif
