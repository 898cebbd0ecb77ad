// How the tiny test libraries export their entry points: by declaration under Windows, by
// default visibility under Linux (where every symbol not hidden is exported).
#pragma once

#if defined(_WIN32)
#define CL_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define CL_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif
