// Names and explanations of the driver's status codes, parameters, information items and
// commands, as the demo and kvtool show them to people.
#ifndef KV_NAMES_H
#define KV_NAMES_H

#include "Kvcore.h"

#include <cstdint>

// "KV_ERROR_INVALID_VALUE" and "the value is rejected"; unknown codes give "unknown status".
const char* KvStatusName(KvStatus status);
const char* KvStatusMeaning(KvStatus status);

// Parameter names as the camera's configuration file writes them ("Exposure", "ROI-Y0", ...).
const char* KvParameterName(uint32_t id);
// The id of a parameter name (case-insensitive), or -1.
int KvParameterId(const char* name);
bool KvParameterIsReadOnly(uint32_t id);
const char* KvParameterUnit(uint32_t id);

// Information item names ("camera-number", ...), and the id of a name or -1.
const char* KvInfoItemName(int32_t item);
// The item's key in JSON output ("cameraNumber", ...), the style of every JSON key of the tools.
const char* KvInfoItemJsonKey(int32_t item);

// Command names "start", "stop", "trigger", "reset", and the id of a name or -1.
const char* KvCommandName(int32_t command);
int KvCommandId(const char* name);

#endif
