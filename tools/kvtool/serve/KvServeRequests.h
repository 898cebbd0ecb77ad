// What the requests of `kvtool serve` share: their JSON body read with its limits, the camera
// they name, the members they take.
#ifndef KV_SERVE_REQUESTS_H
#define KV_SERVE_REQUESTS_H

#include "KvServeBodyJson.h"
#include "KvServeHttp.h"
#include "KvServeServer.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The request's body as JSON; false, with the 400 answer written, when it is not.
bool KvServeBody(const KvServeRequest& request, KvServeResponse& response, KvJson* body);

// False, with the 403 answer written, when the server was started without --files.
bool KvServeFilesServed(const KvServeFiles& files, KvServeResponse& response);

// "" when every member of `request` (an object) is among `known`, else the message.
std::string KvServeUnknownMember(const KvJson& request, std::initializer_list<const char*> known);

// The camera number and sensor variant the request names: "camera" (a key of the last
// discovery), or "cameraNumber" and "sensorVariant". "" or why not.
std::string KvServeCameraOf(KvServeState& state, const KvJson& request, uint32_t* number, int32_t* variant);

#endif
