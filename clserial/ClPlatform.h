// The platform seam of the serial DLL layer: loading a library, looking up an entry point,
// releasing the library, and running the thread's message queue while a port waits. The build
// picks one implementation per tree (Win32 for the shipped binaries, POSIX for the native tree
// that runs the portable core under sanitizers); nothing else in the layer touches the platform.
#pragma once

#include <cstdint>

// Loads the library at a full path; null when it cannot be loaded.
void* ClLoadLibrary(const char* fullPath);

// The address of an exported entry point, or null when the library does not export the name.
void* ClFindSymbol(void* library, const char* name);

// Releases a library that ClLoadLibrary returned.
void ClFreeLibrary(void* library);

// Blocks the calling thread: the fixed pauses a camera needs before it answers. It lives in a
// file of its own (ClSleep.cpp) so that a fuzz build can link a no-op in its place.
void ClSleepMilliseconds(uint32_t milliseconds);

enum class ClPumpResult {
    Continue, // the queue is empty now: every pending message was dispatched
    Quit,     // a quit message waits at the head of the queue; it was left there
};

// Dispatches the calling thread's pending window messages. Stops, without removing it, at a
// quit message so that the application's own message loop still sees it.
using ClMessagePump = ClPumpResult (*)();

// The platform's pump (the thread's message queue under Win32; nothing to do elsewhere).
ClPumpResult ClPumpThreadMessages();
