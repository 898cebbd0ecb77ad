/*
 * Compares and copies file names with a case folding that changes only A to Z, so the locale has
 * no influence.
 */
#include "ClText.h"

#include <cstring>

namespace {

char ClLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool ClEqualsIgnoreCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (ClLowerAscii(*a) != ClLowerAscii(*b))
            return false;
    }
    // At least one text has ended here; "ab" against "abc" compares the terminator with 'c' and
    // fails.
    return *a == *b;
}

bool ClEqualsIgnoreCaseN(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (a[i] == '\0' || b[i] == '\0' || ClLowerAscii(a[i]) != ClLowerAscii(b[i]))
            return false;
    }
    return true;
}

void ClCopyLower(const char* text, char* out, size_t outSize)
{
    if (outSize == 0)
        return;
    size_t i = 0;
    for (; i + 1 < outSize && text[i] != '\0'; ++i)
        out[i] = ClLowerAscii(text[i]);
    out[i] = '\0';
}
