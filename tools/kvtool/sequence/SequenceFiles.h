// File work the sequence writers share: the temporary names, an output file that reports every
// failed write with the system's reason, and renaming over an older output.
#ifndef KV_SEQUENCE_FILES_H
#define KV_SEQUENCE_FILES_H

#include <cstdint>
#include <cstdio>
#include <string>

// The name an output is written under until it is complete.
std::string KvSequenceTemporaryName(const std::string& output);

// Renames from to to, replacing a file to. False with the reason in *error.
bool KvSequenceRename(const std::string& from, const std::string& to, std::string* error);

// Removes a file; quiet when it is not there.
void KvSequenceRemove(const std::string& path);

// One output file written from its start; the first failure is kept with the system's reason and
// every later call fails with it.
class KvSequenceFile {
public:
    KvSequenceFile() = default;
    KvSequenceFile(const KvSequenceFile&) = delete;
    KvSequenceFile& operator=(const KvSequenceFile&) = delete;
    ~KvSequenceFile();

    bool Create(const std::string& path, std::string* error);
    bool Write(const void* data, size_t size, std::string* error);
    // Overwrites bytes already written at `offset` (a header field), then goes back to the end.
    bool Patch(uint64_t offset, const void* data, size_t size, std::string* error);
    // Flushes and closes; a full disk can show only here.
    bool Close(std::string* error);
    uint64_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }

private:
    bool Fail(std::string* error);
    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_size = 0;
    std::string m_failure;
};

#endif
