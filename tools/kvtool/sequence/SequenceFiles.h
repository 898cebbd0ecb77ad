// File work the sequence writers share: the temporary names, an output file that is created
// exclusively, takes writes at given offsets from several threads and keeps the first failure with
// the system's reason, and the rename to the output's own name (over an older regular file only
// when the user allowed it).
#ifndef KV_SEQUENCE_FILES_H
#define KV_SEQUENCE_FILES_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

// The name an output is written under until it is complete.
std::string KvSequenceTemporaryName(const std::string& output);

// Renames from to to; replaces a regular file `to` only when `replace`. False with the reason.
bool KvSequenceRename(const std::string& from, const std::string& to, bool replace, std::string* error);

// Removes a file; quiet when it is not there.
void KvSequenceRemove(const std::string& path);

class KvSequenceFile {
public:
    KvSequenceFile() = default;
    KvSequenceFile(const KvSequenceFile&) = delete;
    KvSequenceFile& operator=(const KvSequenceFile&) = delete;
    ~KvSequenceFile();

    // Creates path, which nothing may have as its name: with `replace`, a regular file there (a
    // partial output kept by an earlier run) is removed first; nothing else ever is.
    bool Create(const std::string& path, bool replace, std::string* error);
    // Writes at offset; any thread, beside other writes. After a failure every write fails with
    // the first one's reason.
    bool WriteAt(uint64_t offset, const void* data, size_t size, std::string* error);
    // Closes, then cuts the file to `size` bytes (what lies beyond belongs to no finished output);
    // BytesWritten is then the file's size.
    bool CloseAt(uint64_t size, std::string* error);
    // Closes without a word, for a file about to be removed.
    void Abandon();
    // Gives the closed file the name `to`, over a regular file only when Create was told `replace`.
    bool PublishAs(const std::string& to, std::string* error);
    uint64_t BytesWritten() const { return m_written; }
    const std::string& Path() const { return m_path; }

private:
    bool Fail(const std::string& reason, std::string* error);
    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_replace = false;
    std::atomic<uint64_t> m_written{0};
    std::mutex m_lock; // the failure
    std::string m_failure;
};

#endif
