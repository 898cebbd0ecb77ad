// The routes of `kvtool serve` that start jobs (corrections, selftest, doctor) and report them.
#include "KvServeRoutes.h"

#include "KvServeCapture.h"
#include "KvServeRequests.h"

#include <algorithm>
#include <fstream>
#include <sstream>

void KvServeStartJob(KvServeState& state, KvServeResponse& response, const std::string& kind, const std::string& what,
                     std::function<void(KvServeJob& job)> work)
{
    std::shared_ptr<KvServeJob> job = state.jobs.Create(kind);
    state.driver.Post(what, [&state, job, work] {
        if (state.jobs.Start(*job))
            work(*job);
    });
    response.Set("Location", "/api/jobs/" + std::to_string(job->id));
    KvServeSend(response, KvServeReply{202, KvJson{{"job", job->id}, {"url", "/api/jobs/" + std::to_string(job->id)}}});
}

namespace {
// The captured subcommand's document as the job's end: done on exit code 0, else failed with its
// message ({"error": ...} documents carry it).
void FinishCaptured(KvServeJobs& jobs, KvServeJob& job, const KvServeCaptured& captured)
{
    KvJson result = captured.document;
    // A result that lists its warnings keeps the list; one that does not gets what was said.
    if (!captured.warnings.empty() && result.is_object() && !result.contains("warnings"))
        result["warnings"] = captured.warnings;
    if (captured.code == kExitOk) {
        jobs.Finish(job, result);
        return;
    }
    std::string reason = result.is_object() && result.contains("error") && result["error"].is_string()
                             ? result["error"].get<std::string>()
                             : "failed with exit code " + std::to_string(captured.code);
    jobs.Fail(job, reason, result);
}

// Checks a correction request and builds kvtool correct's options for it; "" or why not.
std::string CorrectionOptions(KvServeState& state, const KvJson& request, KvToolOptions* options)
{
    if (!request.is_object())
        return "the body is a JSON object: {\"camera\": KEY, \"raw\": NAME, \"output\": NAME.png}";
    std::string why =
        KvServeUnknownMember(request, {"camera", "cameraNumber", "sensorVariant", "raw", "output", "replace", "flags",
                                       "window", "offsetIndex", "gainIndex", "repairRow"});
    uint32_t number = 0;
    int32_t variant = 0;
    if (why.empty())
        why = KvServeCameraOf(state, request, &number, &variant);
    bool replace = false;
    if (why.empty())
        why = KvServeYesNo(request, "replace", false, &replace);
    if (!why.empty())
        return why;
    if (!request.contains("raw") || !request["raw"].is_string() || !request.contains("output") ||
        !request["output"].is_string())
        return "\"raw\" and \"output\" name files of the served folder";
    std::string rawPath = state.files.Input(request["raw"].get<std::string>(), &why);
    if (rawPath.empty())
        return why;
    const std::string output = request["output"].get<std::string>();
    if (output.size() < 5 || output.compare(output.size() - 4, 4, ".png") != 0)
        return "the output of a frame's correction is a PNG file: NAME.png";
    std::string outPath = state.files.Output(output, replace, &why);
    if (outPath.empty())
        return why;
    options->args = {std::to_string(number), std::to_string(variant), rawPath, outPath};
    if (replace)
        options->flags.push_back("--replace=");
    return KvServeOptionFlags(request, options);
}

bool JobId(const KvServeRequest& request, KvServeResponse& response, uint32_t* id)
{
    if (KvToolParseU32(request.params[0], id))
        return true;
    KvServeSend(response, KvServeError(400, "'" + request.params[0] + "' is not a job number"));
    return false;
}

} // namespace

void KvServeStartCorrection(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    KvJson body;
    if (!KvServeFilesServed(state.files, response) || !KvServeBody(request, response, &body))
        return;
    KvToolOptions options = state.cameras.Options();
    std::string why = CorrectionOptions(state, body, &options);
    if (!why.empty()) {
        KvServeSend(response, KvServeError(400, why + "; nothing was written"));
        return;
    }
    KvServeStartJob(state, response, "correction", "correcting a frame", [&state, options](KvServeJob& job) {
        state.jobs.Progress(job, 0.1, "correcting the frame");
        KvServeCaptured corrected = KvServeRunCaptured(KvToolCorrect, options, state.workFolder);
        if (corrected.code != kExitOk) {
            FinishCaptured(state.jobs, job, corrected);
            return;
        }
        state.jobs.AddFile(job, "corrected", options.args[3]);
        // The raw frame as it came, for the view beside the corrected one: the same frame
        // through no correction stage.
        state.jobs.Progress(job, 0.6, "making the raw preview");
        KvToolOptions raw = options;
        raw.args[3] = state.workFolder + "/raw-" + std::to_string(job.id) + ".png";
        // The preview's flags take the place of the request's: an option is given once.
        raw.flags.erase(std::remove_if(raw.flags.begin(), raw.flags.end(),
                                       [](const std::string& flag) { return flag.rfind("--flags=", 0) == 0; }),
                        raw.flags.end());
        raw.flags.push_back("--flags=0");
        if (KvServeRunCaptured(KvToolCorrect, raw, state.workFolder).code == kExitOk)
            state.jobs.AddFile(job, "raw", raw.args[3]);
        FinishCaptured(state.jobs, job, corrected);
    });
}

// selftest and doctor probe every port the way discovery does, open cameras' too: the server's
// open cameras are closed first (their configuration files written) and open again when next used.
void KvServeStartSelftest(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    const uint32_t key = request.key;
    KvServeStartJob(state, response, "selftest", "running camera " + std::to_string(key) + "'s selftest",
                    [&state, key](KvServeJob& job) {
                        state.cameras.CloseAll();
                        KvToolOptions options = state.cameras.Options();
                        options.args = {std::to_string(key)};
                        FinishCaptured(state.jobs, job, KvServeRunCaptured(KvToolSelftest, options, state.workFolder));
                    });
}

void KvServeStartDoctor(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    KvServeStartJob(state, response, "doctor", "running the doctor", [&state](KvServeJob& job) {
        state.cameras.CloseAll();
        FinishCaptured(state.jobs, job, KvServeRunCaptured(KvToolDoctor, state.cameras.Options(), state.workFolder));
    });
}

void KvServeListJobs(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    KvServeSend(response, KvServeReply{200, state.jobs.List()});
}

void KvServeDescribeJob(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    uint32_t id = 0;
    if (!JobId(request, response, &id))
        return;
    KvJson job = state.jobs.Describe(id);
    KvServeSend(response, job.is_null() ? KvServeError(404, "no job " + std::to_string(id)) : KvServeReply{200, job});
}

void KvServeCancelJob(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    uint32_t id = 0;
    if (!JobId(request, response, &id))
        return;
    std::shared_ptr<KvServeJob> job = state.jobs.Find(id);
    if (job == nullptr) {
        KvServeSend(response, KvServeError(404, "no job " + std::to_string(id)));
        return;
    }
    job->cancel = true;
    KvServeSend(response, KvServeReply{200, KvJson{{"cancelling", true}}});
}

void KvServeJobFile(KvServeState& state, const KvServeRequest& request, KvServeResponse& response)
{
    uint32_t id = 0;
    std::string path;
    if (!JobId(request, response, &id))
        return;
    if (!state.jobs.File(id, request.params[1], &path)) {
        KvServeSend(response, KvServeError(404, "job " + std::to_string(id) + " made no such file"));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in) {
        KvServeSend(response, KvServeError(410, "the file of job " + std::to_string(id) + " is gone"));
        return;
    }
    response.type = "image/png";
    response.body = content.str();
}

void KvServeListFiles(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    if (KvServeFilesServed(state.files, response))
        KvServeSend(response, KvServeReply{200, state.files.List()});
}
