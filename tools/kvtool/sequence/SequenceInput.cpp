// Reading the frames of a recording file or a folder of frame files.
#include "SequenceInput.h"

#include "KvToolPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Natural order: runs of digits compare as numbers (img_2 before img_10, img_007 beside img_7 by
// the rest of the name), everything else byte by byte.
bool NaturalLess(const std::string& a, const std::string& b)
{
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ai = i, bj = j;
            while (ai < a.size() && a[ai] == '0')
                ++ai;
            while (bj < b.size() && b[bj] == '0')
                ++bj;
            size_t ae = ai, be = bj;
            while (ae < a.size() && digit(a[ae]))
                ++ae;
            while (be < b.size() && digit(b[be]))
                ++be;
            if (ae - ai != be - bj)
                return ae - ai < be - bj;
            int order = a.compare(ai, ae - ai, b, bj, be - bj);
            if (order != 0)
                return order < 0;
            i = ae;
            j = be;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if (i < a.size() || j < b.size())
        return j < b.size() && i >= a.size();
    return a < b; // the same but for leading zeros: a fixed order all the same
}

} // namespace

bool KvSequenceInput::Open(const std::string& path, uint64_t frameBytes, std::string* error)
{
    m_path = path;
    m_frameBytes = frameBytes;
    std::error_code code;
    if (fs::is_directory(path, code)) {
        std::error_code listing;
        for (fs::directory_iterator it(path, listing), end; !listing && it != end; it.increment(listing))
            if (it->is_regular_file(code))
                m_files.push_back(it->path().string());
        if (listing) {
            *error = "cannot list the folder " + path + ": " + listing.message();
            return false;
        }
        std::sort(m_files.begin(), m_files.end(), NaturalLess);
        std::vector<std::string> frames, skipped;
        for (const std::string& file : m_files) {
            uint64_t size = fs::file_size(file, code);
            if (code) {
                *error = "cannot look at " + file + ": " + code.message();
                return false;
            }
            if (size == frameBytes)
                frames.push_back(file);
            else
                skipped.push_back(fs::path(file).filename().string() + " (" + std::to_string(size) + " bytes)");
        }
        m_files.swap(frames);
        if (!skipped.empty()) {
            m_note = "skipped " + std::to_string(skipped.size()) + " file" + (skipped.size() == 1 ? "" : "s") + " of " +
                     path + " that " + (skipped.size() == 1 ? "is" : "are") + " not one raw frame of " +
                     std::to_string(frameBytes) + " bytes: ";
            for (size_t i = 0; i < skipped.size() && i < 5; ++i)
                m_note += (i ? ", " : "") + skipped[i];
            if (skipped.size() > 5)
                m_note += " and " + std::to_string(skipped.size() - 5) + " more";
        }
        m_wholeFrames = m_files.size();
        return true;
    }
    uint64_t size = fs::file_size(path, code);
    if (code) {
        *error = "cannot open " + path + ": " + code.message();
        return false;
    }
    m_recording = std::fopen(path.c_str(), "rb");
    if (m_recording == nullptr) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    m_wholeFrames = size / frameBytes;
    m_shortBytes = size % frameBytes;
    return true;
}

bool KvSequenceInput::Read(uint64_t index, uint8_t* buffer, std::string* error)
{
    const std::streamsize size = static_cast<std::streamsize>(m_frameBytes);
    if (!m_files.empty()) {
        std::ifstream file(m_files[index], std::ios::binary);
        if (!file.read(reinterpret_cast<char*>(buffer), size)) {
            *error = "cannot read " + m_files[index];
            return false;
        }
        return true;
    }
    std::string reason;
    if (!KvToolReadAt(m_recording, index * m_frameBytes, buffer, static_cast<size_t>(m_frameBytes), &reason)) {
        *error = "cannot read frame " + std::to_string(index) + " of " + m_path + ": " + reason;
        return false;
    }
    return true;
}

KvSequenceInput::~KvSequenceInput()
{
    if (m_recording != nullptr)
        std::fclose(m_recording);
}
