// The kit's one bounded copy of text into a fixed buffer, for every target (the 32-bit installer
// helper included): header only, no system header. A text that does not fit is refused, never
// cut, because a cut path or name denotes another file.
#ifndef KITTEXT_H
#define KITTEXT_H

#include <cstddef>
#include <cstring>

// Copies text (at most its first `most` characters) with a terminating zero into out[size].
// True when it fits; false, with out untouched, when it does not, when size is 0 or when out or
// text is null. The text is not read beyond what could fit, so an unterminated source as large
// as the buffer is safe.
inline bool KitCopyText(char* out, size_t size, const char* text, size_t most = static_cast<size_t>(-1))
{
    if (out == nullptr || text == nullptr || size == 0)
        return false;
    size_t length = 0;
    while (length < size && length < most && text[length] != '\0')
        ++length;
    if (length >= size)
        return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

#endif
