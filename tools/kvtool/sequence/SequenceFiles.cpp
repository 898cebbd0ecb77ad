// Temporary names, renames and checked writes for the sequence writers.
#include "SequenceFiles.h"

#include "KvToolOutputFiles.h"
#include "KvToolPlatform.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

std::string KvSequenceTemporaryName(const std::string& output)
{
    return KvToolPartName(output);
}

bool KvSequenceRename(const std::string& from, const std::string& to, bool replace, std::string* error)
{
    return KvToolRenameSafely(from, to, replace, error);
}

void KvSequenceRemove(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

KvSequenceFile::~KvSequenceFile()
{
    Abandon();
}

bool KvSequenceFile::Fail(const std::string& reason, std::string* error)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_failure.empty())
        m_failure = "cannot write " + m_path + ": " + reason;
    *error = m_failure;
    return false;
}

bool KvSequenceFile::Create(const std::string& path, bool replace, std::string* error)
{
    m_path = path;
    m_replace = replace;
    std::string reason;
    if (replace && !KvToolRemoveReplaceable(path, &reason))
        return Fail(reason, error);
    m_file = KvToolCreateNew(path, &reason);
    return m_file != nullptr || Fail(reason, error);
}

bool KvSequenceFile::PublishAs(const std::string& to, std::string* error)
{
    return KvToolRenameSafely(m_path, to, m_replace, error);
}

bool KvSequenceFile::WriteAt(uint64_t offset, const void* data, size_t size, std::string* error)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_failure.empty()) {
            *error = m_failure;
            return false;
        }
    }
    std::string reason;
    if (m_file == nullptr || !KvToolWriteAt(m_file, offset, data, size, &reason))
        return Fail(m_file == nullptr ? "the file is closed" : reason, error);
    m_written += size;
    return true;
}

bool KvSequenceFile::CloseAt(uint64_t size, std::string* error)
{
    if (m_file == nullptr)
        return Fail("the file is closed", error);
    // Nothing went through the stream's buffer; a full disk can still show at the close.
    bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!closed)
        return Fail(std::strerror(errno), error);
    std::error_code code;
    if (std::filesystem::file_size(m_path, code) != size && !code)
        std::filesystem::resize_file(m_path, size, code);
    if (code)
        return Fail(code.message(), error);
    // What the output holds is what was written, whatever was written beyond it and cut off.
    m_written = size;
    return true;
}

void KvSequenceFile::Abandon()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}
