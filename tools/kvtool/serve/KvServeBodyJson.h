// The JSON bodies of `kvtool serve`'s requests, read with the limits that keep a hostile body
// harmless, and the plain values taken out of them with their ranges checked.
#ifndef KV_SERVE_BODY_JSON_H
#define KV_SERVE_BODY_JSON_H

#include "KvToolJson.h"

#include <cstdint>
#include <string>

// Arrays and objects nested deeper than this are refused before the body is parsed: every body
// of the interface is an object of plain values (depth 1).
const int kServeDeepestJson = 8;

// `text` as JSON: "" and `value` filled, or why not. Refused: what is not JSON, numbers beyond
// what a double holds, nesting deeper than kServeDeepestJson, a NUL in any text or name (the
// text would end there for the camera while the request says more).
std::string KvServeParseJson(const std::string& text, KvJson* value);

// body[name] as a whole number of 0 to `most`; false when it is anything else.
bool KvServeWholeNumber(const KvJson& body, const char* name, uint32_t most, uint32_t* value);

// body[name] as true or false, `fallback` when it is absent; "" or why not.
std::string KvServeYesNo(const KvJson& body, const char* name, bool fallback, bool* value);

#endif
