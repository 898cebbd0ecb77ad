// Which handler answers which request of `kvtool serve`, and what every request passes first:
// the Host, Origin and token checks on its head, before its body is read.
#ifndef KV_SERVE_ROUTE_TABLE_H
#define KV_SERVE_ROUTE_TABLE_H

#include "KvServeListener.h"
#include "KvServeRoutes.h"

#include <string>
#include <vector>

struct KvServeRoute {
    const char* method;
    // Segments to match as they are, or "{key}" (a camera key, checked before the handler runs)
    // and "{...}" (any one segment, handed on in request.params).
    const char* path;
    bool camera; // the path names a camera: "{key}"
    bool driver; // the handler waits for the driver thread: it runs on a worker
    KvServeHandler handler;
};

const std::vector<KvServeRoute>& KvServeRouteTable();

// The route of the request's method and path, with the parts of the path its pattern takes put
// in `params`; null when there is none.
const KvServeRoute* KvServeFindRoute(const std::string& method, const std::string& path,
                                     std::vector<std::string>* params);

// The checks on a request's head; false, with the refusal filled, when it is refused.
bool KvServeAdmit(const KvServeState& state, const KvServeRequest& head, KvServeResponse* refusal);

// Routes a request that was admitted and read whole.
void KvServeRouteRequest(KvServeState& state, const KvServeRequest& request, KvServeResponse& response);

// The listener's handlers over the table.
KvServeHandlers KvServeMakeHandlers(KvServeState& state);

#endif
