#include "KvServeJobs.h"

#include <cstdio>

namespace {

void DeleteOwnFiles(const KvServeJob& job)
{
    for (const auto& file : job.ownFiles)
        std::remove(file.second.c_str());
}

} // namespace

KvServeJobs::~KvServeJobs()
{
    for (const auto& item : m_jobs)
        DeleteOwnFiles(*item.second.job);
}

void KvServeJobs::CancelAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelAll = true;
    for (const auto& item : m_jobs)
        item.second.job->cancel = true;
}

std::shared_ptr<KvServeJob> KvServeJobs::Create(const std::string& kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto job = std::make_shared<KvServeJob>();
    job->id = m_next++;
    job->kind = kind;
    job->cancel = m_cancelAll;
    m_jobs[job->id] = Entry{job, KvJson{{"id", job->id},
                                        {"kind", kind},
                                        {"state", "queued"},
                                        {"progress", 0.0},
                                        {"message", "waiting for the driver"},
                                        {"result", nullptr}}};
    Forget();
    return job;
}

void KvServeJobs::Forget()
{
    for (auto it = m_jobs.begin(); it != m_jobs.end() && m_jobs.size() > kKept;) {
        const std::string state = it->second.state["state"].get<std::string>();
        if (state == "done" || state == "failed") {
            DeleteOwnFiles(*it->second.job);
            it = m_jobs.erase(it);
        } else
            ++it;
    }
}

std::shared_ptr<KvServeJob> KvServeJobs::Find(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(id);
    return it == m_jobs.end() ? nullptr : it->second.job;
}

bool KvServeJobs::Start(KvServeJob& job)
{
    if (job.cancel) {
        Fail(job, "cancelled before it started");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(job.id);
    if (it != m_jobs.end()) {
        it->second.state["state"] = "running";
        it->second.state["message"] = "started";
    }
    return true;
}

void KvServeJobs::Progress(KvServeJob& job, double progress, const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(job.id);
    if (it != m_jobs.end()) {
        it->second.state["progress"] = progress < 0 ? 0.0 : progress > 1 ? 1.0 : progress;
        it->second.state["message"] = message;
    }
}

void KvServeJobs::Finish(KvServeJob& job, const KvJson& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(job.id);
    if (it != m_jobs.end()) {
        it->second.state["state"] = "done";
        it->second.state["progress"] = 1.0;
        it->second.state["message"] = "done";
        it->second.state["result"] = result;
    }
}

void KvServeJobs::Fail(KvServeJob& job, const std::string& reason, const KvJson& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(job.id);
    if (it != m_jobs.end()) {
        it->second.state["state"] = "failed";
        it->second.state["message"] = reason;
        it->second.state["error"] = reason;
        it->second.state["result"] = result;
    }
}

void KvServeJobs::AddFile(KvServeJob& job, const std::string& name, const std::string& path, bool own)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    job.files[name] = path;
    if (own)
        job.ownFiles[name] = path;
    auto it = m_jobs.find(job.id);
    if (it != m_jobs.end())
        it->second.state["files"][name] = "/api/jobs/" + std::to_string(job.id) + "/files/" + name;
}

bool KvServeJobs::File(uint32_t id, const std::string& name, std::string* path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(id);
    if (it == m_jobs.end())
        return false;
    auto file = it->second.job->files.find(name);
    if (file == it->second.job->files.end())
        return false;
    *path = file->second;
    return true;
}

KvJson KvServeJobs::Describe(uint32_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_jobs.find(id);
    return it == m_jobs.end() ? KvJson(nullptr) : it->second.state;
}

KvJson KvServeJobs::List() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    KvJson list = KvJson::array();
    for (const auto& item : m_jobs)
        list.push_back(item.second.state);
    return list;
}
