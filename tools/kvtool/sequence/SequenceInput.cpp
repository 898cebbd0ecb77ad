// Reading the frames of a recording file or a folder of frame files.
#include "SequenceInput.h"

#include "KvToolPlatform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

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
        std::sort(m_files.begin(), m_files.end());
        for (const std::string& file : m_files) {
            uint64_t size = fs::file_size(file, code);
            if (code || size != frameBytes) {
                *error = file + (code ? ": " + code.message()
                                      : " holds " + std::to_string(size) + " bytes, not one raw frame of " +
                                            std::to_string(frameBytes) + " bytes");
                return false;
            }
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
        *error = "cannot open " + path;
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
