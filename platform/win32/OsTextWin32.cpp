// Text in the system's encoding, as UTF-8, under Windows.
#include "OsPlatform.h"

#include <windows.h>

#include <climits>

// The program's narrow strings (its arguments, paths from the A functions, the loader's messages)
// are in the ANSI code page; UTF-8 goes through UTF-16.
std::string OsSystemTextToUtf8(const std::string& text)
{
    if (text.empty() || text.size() > INT_MAX / 4)
        return text.empty() ? text : std::string("(text too long to convert)");
    int length = static_cast<int>(text.size());
    int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return text;
    std::wstring utf16(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, &utf16[0], wide);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return text;
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, &utf8[0], bytes, nullptr, nullptr);
    return utf8;
}
