#include "KvServeJobPost.h"

void KvServePostJob(KvServeDriverThread& driver, KvServeJobs& jobs, const std::shared_ptr<KvServeJob>& job,
                    const std::string& what, std::function<void()> work)
{
    driver.Post(
        what,
        [&jobs, job, work] {
            if (jobs.Start(*job))
                work();
        },
        [&jobs, job](const std::string& message) { jobs.Fail(*job, "the server failed on this job: " + message); },
        true);
}
