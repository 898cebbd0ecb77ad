// The one thread of `kvtool serve` that calls the driver. The driver's camera sessions belong to
// the thread that uses them, so every driver call of the server runs here, one after the other,
// in the order asked; the HTTP threads only hand work over and wait for it. What a task throws
// ends that task, never the thread: the caller learns it (a 500 for a request, a failed job).
#ifndef KV_SERVE_DRIVER_THREAD_H
#define KV_SERVE_DRIVER_THREAD_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class KvServeDriverThread {
public:
    KvServeDriverThread();
    ~KvServeDriverThread(); // runs what is queued, then ends the thread
    KvServeDriverThread(const KvServeDriverThread&) = delete;
    KvServeDriverThread& operator=(const KvServeDriverThread&) = delete;

    // Runs `work` on the driver thread and returns when it is done. `what` names it for Activity.
    // What `work` threw is thrown here again, as a std::runtime_error with its message.
    void Run(const std::string& what, std::function<void()> work);
    // Runs `work` only when the driver thread takes it up within `wait`; false, and it never runs,
    // when the thread is still busy with earlier work then (a camera opening, a long correction).
    // For reads a caller can answer without: the queue never fills with requests nobody awaits.
    bool RunWithin(const std::string& what, std::function<void()> work, std::chrono::milliseconds wait);
    // Queues `work` and returns at once (jobs, and the discovery at the start). When `work`
    // throws, `failed` is called on the driver thread with the message. `job`: long work, which
    // JobActivity names while it runs.
    void Post(const std::string& what, std::function<void()> work,
              std::function<void(const std::string&)> failed = nullptr, bool job = false);
    // What the driver thread is doing now ("" when idle): "opening camera 3".
    std::string Activity() const;
    // What it is doing when that is a job (which can take minutes), else "".
    std::string JobActivity() const;
    // Runs `last` after everything queued before it, then ends the thread; later work is refused.
    void Stop(std::function<void()> last);

private:
    struct Task;
    void Loop();
    void Queue(const std::shared_ptr<Task>& task);
    static void Execute(Task& task);
    // After the task is done: throws what its work threw.
    static void Rethrow(const Task& task);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Task>> m_queue;
    std::string m_activity;
    bool m_activityIsJob = false;
    bool m_stopping = false;
    std::thread m_thread;
};

#endif
