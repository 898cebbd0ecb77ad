// The driver thread of kvtool serve and the jobs it runs: what a task throws fails that task
// alone, and stopping cancels every job, those created afterwards too.
#include "KvServeDriverThread.h"
#include "KvServeJobPost.h"
#include "KvServeJobs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <stdexcept>

namespace {

struct ThrowCase {
    const char* name;
    std::function<void()> work;
    const char* message;
};

TEST(ServeDriverThread, WhatATaskThrowsFailsThatTaskAlone)
{
    const ThrowCase cases[] = {
        {"runtime_error", [] { throw std::runtime_error("the camera went away"); }, "the camera went away"},
        {"json type error", [] { (void)KvJson("text").get<int>(); }, "type must be number"},
        {"not an exception", [] { throw 42; }, "an unknown exception"},
    };
    KvServeDriverThread driver;
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            driver.Run(c.name, c.work);
            ADD_FAILURE() << "Run did not throw";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        KvServeJobs jobs;
        auto job = jobs.Create("test");
        KvServePostJob(driver, jobs, job, c.name, c.work);
        bool ran = false;
        driver.Run("after it", [&] { ran = true; }); // the thread goes on
        EXPECT_TRUE(ran);
        KvJson state = jobs.Describe(job->id);
        EXPECT_EQ(state["state"], "failed");
        EXPECT_NE(state["error"].get<std::string>().find(c.message), std::string::npos) << state.dump();
    }
}

// A camera read answers at once only while a job runs: what a request's call or the discovery
// at the start does is no job.
TEST(ServeDriverThread, JobActivityNamesJobsAlone)
{
    struct ActivityCase {
        const char* name;
        bool job;
    };
    const ActivityCase cases[] = {{"discovering the cameras", false}, {"exporting a recording (job 1)", true}};
    KvServeDriverThread driver;
    for (const ActivityCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> running;
        driver.Post(c.name, [&] { running.set_value(); released.wait(); }, nullptr, c.job);
        running.get_future().wait();
        EXPECT_EQ(c.name, driver.Activity());
        EXPECT_EQ(c.job ? c.name : "", driver.JobActivity());
        release.set_value();
        driver.Run("after it", [] {});
        EXPECT_EQ("", driver.JobActivity());
    }
    KvServeJobs jobs;
    auto job = jobs.Create("test");
    std::promise<void> running, release;
    std::shared_future<void> released = release.get_future().share();
    KvServePostJob(driver, jobs, job, "a job", [&] { running.set_value(); released.wait(); });
    running.get_future().wait();
    EXPECT_EQ("a job", driver.JobActivity());
    release.set_value();
    driver.Run("after it", [] {});
}

TEST(ServeDriverThread, StoppingCancelsEveryJobThoseCreatedAfterwardsToo)
{
    KvServeJobs jobs;
    auto before = jobs.Create("export");
    jobs.CancelAll();
    auto after = jobs.Create("correction");
    EXPECT_TRUE(before->cancel);
    EXPECT_TRUE(after->cancel);
    KvServeDriverThread driver;
    bool ran = false;
    KvServePostJob(driver, jobs, after, "correcting", [&] { ran = true; });
    driver.Stop(nullptr);
    EXPECT_FALSE(ran);
    EXPECT_EQ(jobs.Describe(after->id)["message"], "cancelled before it started");
}

TEST(ServeDriverThread, APreviewGoesWithItsJob)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("kvtool-serve-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const std::string preview = (folder / "raw-1.png").string(), output = (folder / "out.png").string();
    std::ofstream(preview) << "preview";
    std::ofstream(output) << "output";
    {
        KvServeJobs jobs;
        auto first = jobs.Create("correction");
        jobs.AddFile(*first, "raw", preview, true);
        jobs.AddFile(*first, "corrected", output);
        jobs.Finish(*first, KvJson::object());
        // Enough ended jobs that the first is forgotten.
        for (int i = 0; i < 300; ++i)
            jobs.Finish(*jobs.Create("correction"), KvJson::object());
        EXPECT_TRUE(jobs.Describe(first->id).is_null());
        EXPECT_FALSE(fs::exists(preview));
        EXPECT_TRUE(fs::exists(output)); // the user's file stays
        auto kept = jobs.Create("correction");
        const std::string second = (folder / "raw-2.png").string();
        std::ofstream(second) << "preview";
        jobs.AddFile(*kept, "raw", second, true);
        jobs.Finish(*kept, KvJson::object());
        EXPECT_TRUE(fs::exists(second));
    }
    // The server's end deletes the previews of the jobs it still knows.
    EXPECT_FALSE(fs::exists(folder / "raw-2.png"));
    fs::remove_all(folder);
}

} // namespace
