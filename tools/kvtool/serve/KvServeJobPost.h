// Hands a job's work to the driver thread: the one way the server starts a job's work.
#ifndef KV_SERVE_JOB_POST_H
#define KV_SERVE_JOB_POST_H

#include "KvServeDriverThread.h"
#include "KvServeJobs.h"

#include <functional>
#include <memory>
#include <string>

// Queues `work` and returns at once. It runs only when the job was not cancelled while it waited
// (the job is then failed as cancelled before it started); what it throws fails the job with the
// message, and the driver thread goes on with the next work.
void KvServePostJob(KvServeDriverThread& driver, KvServeJobs& jobs, const std::shared_ptr<KvServeJob>& job,
                    const std::string& what, std::function<void()> work);

#endif
