// The driver's trace, for support: with the environment variable KVCORE_TRACE naming a file (or
// "stderr") when the driver is first called, every export call (arguments, result with its
// status name), every call into a serial library (library, port, entry point, bytes sent and
// received in hex, result, time taken) and every decision the driver takes with its reason (a
// port skipped, a baud rate chosen, a library excluded, a calibration file looked for, ...) is
// recorded, one line each with a UTC timestamp. Each export call gets a number, shown on its own
// line and on every serial and decision line inside it, so that they can be told apart from
// those of other calls. KVCORE_TRACE_LEVEL=2 adds the call made once per frame
// (KvImageCorrectData), left out at the default level 1 because it would fill the file within
// minutes; a decision inside a call that is left out carries no number. The file is appended to and flushed per line; a file that
// would grow past KV_TRACE_FILE_LIMIT bytes is renamed to "<file>.1" (replacing an older one) and
// begun anew. Unset, nothing is recorded and nothing is formatted: an export's cost is two atomic
// flag loads. The trace only watches: no result, wait or write of the driver changes.
//
// Threads: correction handles may be used from several threads at once, so every function here
// may be called from any thread. Lines are written whole under one lock; the call in progress is
// each thread's own, so a decision carries the number of the call of its own thread.
#ifndef KV_TRACE_H
#define KV_TRACE_H

#include "Kvcore.h"

#include <cstddef>

constexpr long KV_TRACE_FILE_LIMIT = 16L * 1024 * 1024;

// The trace's levels (KVCORE_TRACE_LEVEL): what a call asks for with KvTracing.
constexpr int KV_TRACE_CALLS = 1;   // export calls, serial calls, decisions
constexpr int KV_TRACE_VERBOSE = 2; // also the calls made once per frame

// True when the trace is on at `level`; the export that asks then begins a numbered call, which
// its KvTraceExport ends. The first call reads KVCORE_TRACE and KVCORE_TRACE_LEVEL and begins the
// trace; every export asks before its work, so that the serial libraries it binds are watched.
bool KvTracing(int level = KV_TRACE_CALLS);

// Records one export call: its name, its arguments and outputs (printf format), its result.
void KvTraceExport(const char* function, KvStatus status, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Records a decision of the driver and its reason (printf format), numbered with the export call
// in progress. Costs one flag test when the trace is off.
void KvTraceNote(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The name of an export status ("KV_ERROR_INVALID_ID"), or "unknown status".
const char* KvTraceStatusName(KvStatus status);

// Begins the trace into target (a path, or "stderr") at `level` now, or ends it (null or empty).
// The first KvTracing call does this with KVCORE_TRACE; tests call it directly. Each begin
// writes one "trace begins" line.
void KvTraceStart(const char* target, int level = KV_TRACE_CALLS);

#endif
