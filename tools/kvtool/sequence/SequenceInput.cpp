// Reading the frames of a recording file or a folder of frame files.
#include "SequenceInput.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool KvSequenceInput::Open(const std::string& path, uint64_t frameBytes, std::string* error)
{
    m_path = path;
    m_frameBytes = frameBytes;
    std::error_code code;
    if (fs::is_directory(path, code)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, code))
            if (entry.is_regular_file(code))
                m_files.push_back(entry.path().string());
        if (code) {
            *error = "cannot list the folder " + path + ": " + code.message();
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
    m_recording.open(path, std::ios::binary);
    if (!m_recording) {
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
    std::lock_guard<std::mutex> hold(m_lock);
    std::streamoff offset = static_cast<std::streamoff>(index * m_frameBytes);
    if (m_recording.tellg() != offset)
        m_recording.seekg(offset);
    if (!m_recording.read(reinterpret_cast<char*>(buffer), size)) {
        m_recording.clear();
        *error = "cannot read frame " + std::to_string(index) + " of " + m_path;
        return false;
    }
    return true;
}
