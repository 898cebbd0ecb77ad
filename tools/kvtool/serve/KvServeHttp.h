// Small pieces every route of `kvtool serve` uses: the JSON answer, the request's JSON body.
#ifndef KV_SERVE_HTTP_H
#define KV_SERVE_HTTP_H

#include "KvServeCameras.h"
#include "KvServeFiles.h"

#include "httplib.h"

// Writes reply as the response: its status and its body as JSON.
void KvServeSend(httplib::Response& response, const KvServeReply& reply);
// The request's body as JSON; false, with the 400 answer written, when it is not.
bool KvServeBody(const httplib::Request& request, httplib::Response& response, KvJson* body);
// The camera key of the route's first group; false, with the 400 answer written, when it is none.
bool KvServeKey(const httplib::Request& request, httplib::Response& response, uint32_t* key);

// False, with the 403 answer written, when the server was started without --files.
bool KvServeFilesServed(const KvServeFiles& files, httplib::Response& response);

struct KvServeJob;
// 202 with the job's number and where to follow it, for a request that started a job.
void KvServeSendAccepted(httplib::Response& response, const KvServeJob& job);

#endif
