#include "KvServeDriverThread.h"

#include <exception>
#include <stdexcept>

struct KvServeDriverThread::Task {
    std::string what;
    std::function<void()> work;
    std::function<void(const std::string&)> failed;
    bool job = false; // long work, posted as a job
    bool threw = false;
    std::string error; // what the work threw
    // Guarded by the thread's mutex: a task is taken up once, or given up by its caller first.
    bool started = false;
    bool abandoned = false;
    bool done = false;
    std::condition_variable finished;
};

KvServeDriverThread::KvServeDriverThread() : m_thread([this] { Loop(); }) {}

KvServeDriverThread::~KvServeDriverThread()
{
    Stop(nullptr);
}

void KvServeDriverThread::Queue(const std::shared_ptr<Task>& task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
        // After the shutdown's last work nothing may touch the driver: the task counts as done,
        // and did nothing.
        task->done = true;
        task->abandoned = true;
        return;
    }
    m_queue.push_back(task);
    m_wake.notify_all();
}

void KvServeDriverThread::Run(const std::string& what, std::function<void()> work)
{
    auto task = std::make_shared<Task>();
    task->what = what;
    task->work = std::move(work);
    Queue(task);
    std::unique_lock<std::mutex> lock(m_mutex);
    task->finished.wait(lock, [&] { return task->done; });
    Rethrow(*task);
}

void KvServeDriverThread::Rethrow(const Task& task)
{
    if (task.threw)
        throw std::runtime_error(task.error);
}

void KvServeDriverThread::Execute(Task& task)
{
    try {
        task.work();
    } catch (const std::exception& e) {
        task.threw = true;
        task.error = e.what();
    } catch (...) {
        task.threw = true;
        task.error = "an unknown exception";
    }
    if (task.threw && task.failed) {
        try {
            task.failed(task.error);
        } catch (...) {
            // The report of a failure failed too: nothing more can be told, and the thread goes on.
        }
    }
}

bool KvServeDriverThread::RunWithin(const std::string& what, std::function<void()> work, std::chrono::milliseconds wait)
{
    auto task = std::make_shared<Task>();
    task->what = what;
    task->work = std::move(work);
    Queue(task);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!task->finished.wait_for(lock, wait, [&] { return task->started || task->done; }))
        task->abandoned = true;
    if (task->abandoned)
        return false;
    task->finished.wait(lock, [&] { return task->done; });
    Rethrow(*task);
    return true;
}

void KvServeDriverThread::Post(const std::string& what, std::function<void()> work,
                               std::function<void(const std::string&)> failed, bool job)
{
    auto task = std::make_shared<Task>();
    task->what = what;
    task->work = std::move(work);
    task->failed = std::move(failed);
    task->job = job;
    Queue(task);
}

std::string KvServeDriverThread::Activity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activity;
}

std::string KvServeDriverThread::JobActivity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activityIsJob ? m_activity : std::string();
}

void KvServeDriverThread::Stop(std::function<void()> last)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
    }
    if (last)
        Run("closing every camera", std::move(last));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void KvServeDriverThread::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and everything queued has run
        std::shared_ptr<Task> task = m_queue.front();
        m_queue.pop_front();
        if (task->abandoned)
            continue;
        task->started = true;
        task->finished.notify_all();
        m_activity = task->what;
        m_activityIsJob = task->job;
        lock.unlock();
        Execute(*task);
        lock.lock();
        m_activity.clear();
        m_activityIsJob = false;
        task->done = true;
        task->finished.notify_all();
    }
}
