// What the requests of `kvtool serve` share: their JSON body read with its limits, the camera
// they name, their correction options, the members they take.
#ifndef KV_SERVE_REQUESTS_H
#define KV_SERVE_REQUESTS_H

#include "KvServeHttp.h"
#include "KvServeServer.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// Arrays and objects nested deeper than this are refused before the body is parsed: every body
// of the interface is an object of plain values (depth 1).
const int kServeDeepestJson = 8;

// `text` as JSON: "" and `value` filled, or why not. Refused: what is not JSON, numbers beyond
// what a double holds, nesting deeper than kServeDeepestJson, a NUL in any text or name (the
// text would end there for the camera while the request says more).
std::string KvServeParseJson(const std::string& text, KvJson* value);

// The request's body as JSON; false, with the 400 answer written, when it is not.
bool KvServeBody(const KvServeRequest& request, KvServeResponse& response, KvJson* body);

// False, with the 403 answer written, when the server was started without --files.
bool KvServeFilesServed(const KvServeFiles& files, KvServeResponse& response);

// body[name] as a whole number of 0 to `most`; false when it is anything else.
bool KvServeWholeNumber(const KvJson& body, const char* name, uint32_t most, uint32_t* value);

// body[name] as true or false, `fallback` when it is absent; "" or why not.
std::string KvServeYesNo(const KvJson& body, const char* name, bool fallback, bool* value);

// "" when every member of `request` (an object) is among `known`, else the message.
std::string KvServeUnknownMember(const KvJson& request, std::initializer_list<const char*> known);

// The camera number and sensor variant the request names: "camera" (a key of the last
// discovery), or "cameraNumber" and "sensorVariant". "" or why not.
std::string KvServeCameraOf(KvServeState& state, const KvJson& request, uint32_t* number, int32_t* variant);

// The correction options of the request ("flags", "window", "offsetIndex", "gainIndex",
// "repairRow"; "frames" and "format" for exports) as kvtool's "--name=value" options. "" or why not.
std::string KvServeOptionFlags(const KvJson& request, KvToolOptions* options);

#endif
