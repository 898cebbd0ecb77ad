/*
 * Edits zero-terminated text inside fixed buffers and turns version texts into ints that can be
 * compared. Copies and appends go through KitCopyText, so a text that does not fit is refused and
 * the destination keeps its content. The list functions edit semicolon-separated text in place.
 */
#include "PkText.h"

#include "KitText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

// A result equal to max means that no zero was found within max characters.
size_t PkBoundedLength(const char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n] != '\0')
        ++n;
    return n;
}

bool PkCopyToOutput(char* dst, int size, const char* src)
{
    return size > 0 && KitCopyText(dst, static_cast<size_t>(size), src);
}

bool PkAppendText(char* dst, size_t size, const char* tail)
{
    size_t used = PkBoundedLength(dst, size);
    if (used >= size)
        return false;
    // With 3 characters used of 8, 5 bytes remain, enough for a tail of 4 and its zero.
    return KitCopyText(dst + used, size - used, tail);
}

void PkRemoveTrailingBackslash(char* text)
{
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '\\')
        text[length - 1] = '\0';
}

void PkCutAtLastBackslash(char* text)
{
    char* last = strrchr(text, '\\');
    if (last != nullptr)
        *last = '\0';
}

bool PkRemoveListEntry(char* text, const char* pattern)
{
    // Only the first match goes, from where it begins through the next ';'.
    char* start = strstr(text, pattern);
    if (start == nullptr)
        return false;
    char* separator = strchr(start, ';');
    // For a last entry the ';' before it stays, which PkAppendListEntry then reuses. Otherwise the
    // ranges overlap, hence memmove, and the extra 1 carries the zero along.
    if (separator == nullptr)
        *start = '\0';
    else
        memmove(start, separator + 1, strlen(separator + 1) + 1);
    return true;
}

bool PkAppendListEntry(char* text, size_t capacity, const char* entry)
{
    size_t used = PkBoundedLength(text, capacity);
    if (used >= capacity)
        return false;
    // "A" plus "B" becomes "A;B;", needing 4 bytes behind the first.
    bool needSeparator = used > 0 && text[used - 1] != ';';
    size_t entryLength = strlen(entry);
    // separator + entry + ';' + terminating zero
    if ((needSeparator ? 1 : 0) + entryLength + 2 > capacity - used)
        return false;
    char* end = text + used;
    if (needSeparator)
        *end++ = ';';
    memcpy(end, entry, entryLength);
    end[entryLength] = ';';
    end[entryLength + 1] = '\0';
    return true;
}

namespace {

// One part of a major.minor name under "%d" rules: leading white space, an optional sign,
// digits. A part without digits counts as 0; a number outside int sets *overflow.
long long PkParseDecimalPart(const char* part, bool* overflow)
{
    // strtoll leaves errno alone on success, so an old ERANGE would look like overflow.
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(part, &end, 10);
    if (end == part)
        return 0;
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
        *overflow = true;
    return value;
}

} // namespace

// "7.10" gives 710 and "7.9" gives 709, so the later release ranks higher; "7" gives 700.
int PkParseMajorMinor(const char* name)
{
    // Registry key names have at most 255 characters; a longer text is read up to there.
    char copy[256];
    size_t length = PkBoundedLength(name, sizeof copy - 1);
    memcpy(copy, name, length);
    copy[length] = '\0';

    bool overflow = false;
    char* dot = strchr(copy, '.');
    if (dot != nullptr)
        *dot = '\0';
    long long major = PkParseDecimalPart(copy, &overflow);
    long long minor = dot != nullptr ? PkParseDecimalPart(dot + 1, &overflow) : 0;
    if (overflow)
        return 0;
    // Both parts lie within int here, so the sum cannot overflow a long long.
    long long result = major * 100 + minor;
    if (result > INT_MAX || result < INT_MIN)
        return 0;
    return static_cast<int>(result);
}

bool PkVersionValue(const char* text, int* value)
{
    // "1.23.45" gives 12345: positions 1 and 4 are skipped unchecked, and text after the seventh
    // character is ignored.
    static const int kDigitPositions[5] = {0, 2, 3, 5, 6};
    if (text == nullptr || PkBoundedLength(text, 7) < 7)
        return false;
    int result = 0;
    for (int position : kDigitPositions) {
        char c = text[position];
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}
