// The long work of `kvtool serve` (corrections, exports, selftest, doctor) as jobs: each has an
// id, a state and a progress the page polls, and a result when it ends. HTTP threads read them
// while the driver thread (or an export's own threads) updates them.
#ifndef KV_SERVE_JOBS_H
#define KV_SERVE_JOBS_H

#include "KvToolJson.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct KvServeJob {
    uint32_t id = 0;
    std::string kind; // "correction", "export", "selftest", "doctor"
    std::atomic<bool> cancel{false};
    // The files the job made, by the name the API serves them under ("corrected", "raw").
    std::map<std::string, std::string> files;
    // Those of files that are the server's own (previews in its work folder): deleted with the job.
    std::map<std::string, std::string> ownFiles;
};

class KvServeJobs {
public:
    std::shared_ptr<KvServeJob> Create(const std::string& kind);
    std::shared_ptr<KvServeJob> Find(uint32_t id) const;
    // Marks the job running; false, with the job failed, when it was cancelled while it waited
    // for the driver thread: it must then do nothing.
    [[nodiscard]] bool Start(KvServeJob& job);
    // progress 0..1; message says what is under way.
    void Progress(KvServeJob& job, double progress, const std::string& message);
    // The job ended: "done" with its result, or "failed" with the reason and the result so far.
    void Finish(KvServeJob& job, const KvJson& result);
    void Fail(KvServeJob& job, const std::string& reason, const KvJson& result = nullptr);
    // `own`: a file of the server's work folder, deleted when the job is forgotten.
    void AddFile(KvServeJob& job, const std::string& name, const std::string& path, bool own = false);
    bool File(uint32_t id, const std::string& name, std::string* path) const;
    KvJson Describe(uint32_t id) const; // null when there is no such job
    KvJson List() const;
    // The server stops: every job is cancelled, those created from now on too.
    void CancelAll();
    ~KvServeJobs(); // deletes the jobs' own files

private:
    struct Entry {
        std::shared_ptr<KvServeJob> job;
        KvJson state;
    };
    // Jobs ended long ago are forgotten, so that a server that runs for weeks keeps a bounded
    // table; the files they wrote for the user stay, their previews are deleted.
    static const size_t kKept = 200;
    void Forget();

    mutable std::mutex m_mutex;
    std::map<uint32_t, Entry> m_jobs;
    uint32_t m_next = 1;
    bool m_cancelAll = false;
};

#endif
