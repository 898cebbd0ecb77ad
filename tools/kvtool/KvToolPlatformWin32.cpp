// kvtool's words for Windows.
#include "KvToolPlatform.h"

#include <windows.h>

#include <climits>

// The program's narrow strings (its arguments, paths from the A functions, the loader's messages)
// are in the ANSI code page; UTF-8 goes through UTF-16.
std::string KvToolSystemTextToUtf8(const std::string& text)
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

const char* KvToolDriverLibraryName()
{
    return "Kvcore.dll";
}

const char* KvToolCalibrationSearchText()
{
    return "the calibration directory is the registry value HKEY_LOCAL_MACHINE\\Software\\ZOR\\Halvex "
           "CalibrationFileDirectory, else %ZORCOMMON%\\CameraFiles, else the common documents folder's "
           "ZOR\\CameraFiles, else the system directory";
}
