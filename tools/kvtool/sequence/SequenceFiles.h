// File work the sequence writers share: the temporary names, an output file that takes writes at
// given offsets from several threads and keeps the first failure with the system's reason, and
// renaming over an older output.
#ifndef KV_SEQUENCE_FILES_H
#define KV_SEQUENCE_FILES_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

// The name an output is written under until it is complete.
std::string KvSequenceTemporaryName(const std::string& output);

// Renames from to to, replacing a file to. False with the reason in *error.
bool KvSequenceRename(const std::string& from, const std::string& to, std::string* error);

// Removes a file; quiet when it is not there.
void KvSequenceRemove(const std::string& path);

class KvSequenceFile {
public:
    KvSequenceFile() = default;
    KvSequenceFile(const KvSequenceFile&) = delete;
    KvSequenceFile& operator=(const KvSequenceFile&) = delete;
    ~KvSequenceFile();

    bool Create(const std::string& path, std::string* error);
    // Writes at offset; any thread, beside other writes. After a failure every write fails with
    // the first one's reason.
    bool WriteAt(uint64_t offset, const void* data, size_t size, std::string* error);
    // Closes, then cuts the file to `size` bytes (what lies beyond belongs to no finished output).
    bool CloseAt(uint64_t size, std::string* error);
    // Closes without a word, for a file about to be removed.
    void Abandon();
    uint64_t BytesWritten() const { return m_written; }
    const std::string& Path() const { return m_path; }

private:
    bool Fail(const std::string& reason, std::string* error);
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::atomic<uint64_t> m_written{0};
    std::mutex m_lock; // the failure
    std::string m_failure;
};

#endif
