// Temporary names, renames and checked writes for the sequence writers.
#include "SequenceFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string KvSequenceTemporaryName(const std::string& output)
{
    return output + ".part";
}

bool KvSequenceRename(const std::string& from, const std::string& to, std::string* error)
{
    std::error_code code;
    std::filesystem::rename(from, to, code);
    if (code)
        *error = "cannot rename " + from + " to " + to + ": " + code.message();
    return !code;
}

void KvSequenceRemove(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

KvSequenceFile::~KvSequenceFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool KvSequenceFile::Fail(std::string* error)
{
    if (m_failure.empty())
        m_failure = "cannot write " + m_path + ": " + std::strerror(errno);
    *error = m_failure;
    return false;
}

bool KvSequenceFile::Create(const std::string& path, std::string* error)
{
    m_path = path;
    m_size = 0;
    m_failure.clear();
    m_file = std::fopen(path.c_str(), "wb");
    return m_file != nullptr || Fail(error);
}

bool KvSequenceFile::Write(const void* data, size_t size, std::string* error)
{
    if (!m_failure.empty() || m_file == nullptr)
        return Fail(error);
    if (std::fwrite(data, 1, size, m_file) != size)
        return Fail(error);
    m_size += size;
    return true;
}

bool KvSequenceFile::Patch(uint64_t offset, const void* data, size_t size, std::string* error)
{
    // Header fields lie in the first bytes: a long offset is never needed here.
    if (!m_failure.empty() || m_file == nullptr || offset + size > 0x7FFFFFFF)
        return Fail(error);
    if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0 || std::fwrite(data, 1, size, m_file) != size ||
        std::fseek(m_file, 0, SEEK_END) != 0)
        return Fail(error);
    return true;
}

bool KvSequenceFile::Close(std::string* error)
{
    if (m_file == nullptr)
        return m_failure.empty() || Fail(error);
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    if (!ok)
        Fail(error);
    bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (ok && !closed)
        return Fail(error);
    return ok;
}
