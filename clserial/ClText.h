// ASCII text helpers for file names: serial DLL names compare without regard to case, as the
// Windows file system does.
#pragma once

#include <cstddef>

bool ClEqualsIgnoreCase(const char* a, const char* b);

// The first `count` characters of both texts are equal without regard to case (a shorter text
// is not equal).
bool ClEqualsIgnoreCaseN(const char* a, const char* b, size_t count);

// Copies `text` into `out` (bounded by outSize, always terminated) in lower case.
void ClCopyLower(const char* text, char* out, size_t outSize);
