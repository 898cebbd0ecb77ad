// The driver's trace, for support: with the environment variable KVCORE_TRACE naming a file (or
// "stderr") when the driver is first called, every export call (arguments and result) and every
// call into a serial library (library, port, entry point, bytes sent and received in hex,
// result, time taken) is recorded, one line each with a UTC timestamp. The file is appended to
// and flushed per line; a file that reaches KV_TRACE_FILE_LIMIT bytes is renamed to "<file>.1"
// (replacing an older one) and started anew. Unset, nothing is recorded and nothing is formatted.
// The trace only watches: no result, wait or write of the driver changes.
#ifndef KV_TRACE_H
#define KV_TRACE_H

#include "Kvcore.h"

#include <cstddef>

constexpr long KV_TRACE_FILE_LIMIT = 16L * 1024 * 1024;

// True when the trace is on. The first call reads KVCORE_TRACE and starts the trace; every
// export asks before its work, so that the serial libraries it binds are watched.
bool KvTracing();

// Records one export call: its name, its arguments and outputs (printf format), its result.
void KvTraceExport(const char* function, KvStatus status, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Starts the trace into target (a path, or "stderr") now, or stops it (null or empty). The first
// KvTracing call does this with KVCORE_TRACE; tests call it directly.
void KvTraceStart(const char* target);

#endif
