#include "KvServeFiles.h"

#include "KvToolPlatform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The path as the C library's file functions take it (the system's encoding; names arrive as
// UTF-8), "" when the name has no form there.
std::string SystemPath(const fs::path& path, const std::string& name, std::string* why)
{
    try {
        return path.string();
    } catch (const std::exception&) {
        *why = "'" + name + "' cannot be written in the system's encoding";
        return "";
    }
}

// Names Windows gives its devices in every folder: "NUL.png" opens the null device, "COM1.txt" a
// serial port. They are refused on every system, so that a request means the same on both kits.
bool DeviceName(const std::string& name)
{
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back(); // "NUL .png" names the device too
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;
    if (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)
        return false;
    // COM0-COM9 and LPT0-LPT9, and with the superscript digits 1, 2 and 3 in UTF-8.
    const std::string number = stem.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

} // namespace

bool KvServeFiles::PlainName(const std::string& name, std::string* why) const
{
    if (m_folder.empty()) {
        *why = "this server reads and writes no files: start it with --files DIR to correct files of DIR";
        return false;
    }
    if (name.empty() || name.size() > 255) {
        *why = "a file name of 1 to 255 characters is needed";
        return false;
    }
    if (name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) {
        *why = "'" + name + "' is not a plain file name: only files of the served folder are taken, by name";
        return false;
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            *why = "a file name holds no control characters";
            return false;
        }
    }
    if (DeviceName(name)) {
        *why = "'" + name + "' is the name of a device on Windows, not of a file";
        return false;
    }
    // Windows drops a final dot or space: "a.png." would be another name for "a.png".
    if (name.back() == '.' || name.back() == ' ') {
        *why = "'" + name + "' ends in a dot or a space, which Windows drops from file names";
        return false;
    }
    return true;
}

std::string KvServeFiles::Input(const std::string& name, std::string* why) const
{
    if (!PlainName(name, why))
        return "";
    std::string path = SystemPath(fs::path(m_folder) / fs::u8path(name), name, why);
    if (path.empty())
        return "";
    // kvtool's own look at the name: the C++ library's link test does not see Windows reparse points.
    KvToolFileKind kind;
    std::string reason;
    if (!KvToolKindOf(path, &kind, &reason) || kind == KvToolFileKind::Missing) {
        *why = "no file '" + name + "' in the served folder";
        return "";
    }
    if (kind != KvToolFileKind::Regular) {
        *why = "'" + name + "' is not a regular file";
        return "";
    }
    return path;
}

std::string KvServeFiles::Output(const std::string& name, bool replace, std::string* why) const
{
    if (!PlainName(name, why))
        return "";
    std::string path = SystemPath(fs::path(m_folder) / fs::u8path(name), name, why);
    if (path.empty())
        return "";
    KvToolFileKind kind;
    std::string reason;
    if (KvToolKindOf(path, &kind, &reason) && kind != KvToolFileKind::Missing) {
        if (kind != KvToolFileKind::Regular) {
            *why = "'" + name + "' exists and is not a regular file";
            return "";
        }
        if (!replace) {
            *why = "'" + name + "' exists: give \"replace\": true to write over it";
            return "";
        }
    }
    return path;
}

KvJson KvServeFiles::List() const
{
    KvJson files = KvJson::array();
    if (m_folder.empty())
        return files;
    std::vector<std::pair<std::string, uintmax_t>> found;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(m_folder), error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        fs::file_status status = it->symlink_status(statusError);
        if (statusError || !fs::is_regular_file(status))
            continue;
        std::error_code sizeError;
        uintmax_t size = it->file_size(sizeError);
        found.emplace_back(it->path().filename().u8string(), sizeError ? 0 : size);
    }
    std::sort(found.begin(), found.end());
    for (const auto& file : found)
        files.push_back({{"name", file.first}, {"size", file.second}});
    return files;
}
