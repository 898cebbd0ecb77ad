// Watching the calls into bound serial libraries, for the driver's trace: which library and port,
// the entry point, what went out and came back, the result and the time it took. The calls pass
// through unchanged; only an observer is told about them.
#pragma once

#include "ClSerialApi.h"

#include <cstdint>

class CCLSerial;

struct ClSerialCall {
    const char* library;   // the library's file name
    int64_t port;          // the port index, -1 when the call concerns no port
    const char* function;  // the entry point, e.g. "clSerialWrite"
    const char* arguments; // the call's other values as text, e.g. "timeout 100 ms"
    const uint8_t* sent;   // bytes the call handed to the library (clSerialWrite)
    uint32_t sentCount;
    const uint8_t* received; // bytes the library gave back (data read, texts)
    uint32_t receivedCount;
    bool hasResult; // clSerialClose returns nothing
    int32_t result;
    double elapsedMs;
};

using ClSerialCallObserver = void (*)(const ClSerialCall& call);

// Libraries bound while an observer is set report every call of theirs to it, until they are
// released; null stops observing libraries bound from then on. At most 32 libraries are
// observed at a time: further ones work as ever, unobserved.
void ClObserveSerialCalls(ClSerialCallObserver observer);

// The reasons behind what the serial layer decides (a library excluded or not loaded), as text
// for the same watcher: notes go to the note observer while one is set, else nowhere. The text
// is formatted only when an observer is set.
using ClNoteObserver = void (*)(const char* text);
void ClObserveNotes(ClNoteObserver observer);
void ClNote(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// For CCLSerial: puts the observing entry points in place of the bound ones (when an observer
// is set), and takes them back before the library is released.
void ClObserveBoundLibrary(CCLSerial& dll);
void ClForgetBoundLibrary(CCLSerial& dll);
