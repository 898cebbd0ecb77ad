// The routes of `kvtool serve` that start jobs (corrections, selftest, doctor) and report them.
#include "KvServeRoutes.h"

#include "KvServeJobPost.h"
#include "KvServeRequests.h"
#include "KvToolCorrectFrame.h"
#include "KvToolPlatform.h"

#include <cstdio>
#include <utility>

void KvServeStartJob(KvServeState& state, KvServeResponse& response, const std::string& kind, const std::string& what,
                     std::function<void(KvServeJob& job)> work)
{
    std::shared_ptr<KvServeJob> job = state.jobs.Create(kind);
    // The job's number in what the driver thread says it does: a read refused meanwhile names it.
    KvServePostJob(state.driver, state.jobs, job, what + " (job " + std::to_string(job->id) + ")",
                   [job, work] { work(*job); });
    response.Set("Location", "/api/jobs/" + std::to_string(job->id));
    KvServeSend(response, KvServeReply{202, KvJson{{"job", job->id}, {"url", "/api/jobs/" + std::to_string(job->id)}}});
}

namespace {

// A check's report as the job's end: done with its document on code 0, else failed with why,
// and the document when there is one.
void FinishReport(KvServeJobs& jobs, KvServeJob& job, int code, const std::string& error, const KvJson& document)
{
    if (code == kExitOk)
        jobs.Finish(job, document);
    else
        jobs.Fail(job, error, document.is_null() ? KvJson{{"error", error}} : document);
}

// Checks a correction request and fills the correction's; "" or why not.
std::string CorrectionRequest(KvServeState& state, const KvJson& body, KvToolCorrectRequest* request)
{
    if (!body.is_object())
        return "the body is a JSON object: {\"camera\": KEY, \"raw\": NAME, \"output\": NAME.png}";
    std::string why = KvServeUnknownMember(body, {"camera", "cameraNumber", "sensorVariant", "raw", "output", "replace",
                                                  "flags", "window", "offsetIndex", "gainIndex", "repairRow",
                                                  "lowerRowsOffset", "allowMissingMaps"});
    if (why.empty())
        why = KvServeCameraOf(state, body, &request->cameraNumber, &request->variant);
    bool replace = false;
    if (why.empty())
        why = KvServeYesNo(body, "replace", false, &replace);
    if (!why.empty())
        return why;
    if (!body.contains("raw") || !body["raw"].is_string() || !body.contains("output") || !body["output"].is_string())
        return "\"raw\" and \"output\" name files of the served folder";
    request->raw = state.files.Input(body["raw"].get<std::string>(), &why);
    if (request->raw.empty())
        return why;
    const std::string output = body["output"].get<std::string>();
    if (output.size() < 5 || output.compare(output.size() - 4, 4, ".png") != 0)
        return "the output of a frame's correction is a PNG file: NAME.png";
    request->output = state.files.Output(output, replace, &why);
    if (request->output.empty())
        return why;
    request->replace = replace;
    return KvToolReadCorrectionJson(body, request->variant, &request->correction);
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
    KvToolCorrectRequest correction;
    std::string why = CorrectionRequest(state, body, &correction);
    if (!why.empty()) {
        KvServeSend(response, KvServeError(400, why + "; nothing was written"));
        return;
    }
    KvServeStartJob(state, response, "correction", "correcting a frame", [&state, correction](KvServeJob& job) {
        state.jobs.Progress(job, 0.1, "correcting the frame");
        // The raw frame as it came, for the view beside the corrected one, from the same read.
        KvToolCorrectRequest frame = correction;
        frame.rawPreview = state.workFolder + "/raw-" + std::to_string(job.id) + ".png";
        KvToolCorrectResult result = KvToolCorrectFrame(frame);
        if (result.code != kExitOk) {
            std::remove(frame.rawPreview.c_str());
            state.jobs.Fail(job, result.error, KvJson{{"error", result.error}, {"warnings", result.warnings}});
            return;
        }
        state.jobs.AddFile(job, "corrected", frame.output);
        if (result.previewWritten)
            state.jobs.AddFile(job, "raw", frame.rawPreview, true);
        state.jobs.Finish(job, result.summary);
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
                        KvToolSelftestReport report = KvToolRunSelftest(state.cameras.Options(), key);
                        FinishReport(state.jobs, job, report.code, report.error, report.document);
                    });
}

void KvServeStartDoctor(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    KvServeStartJob(state, response, "doctor", "running the doctor", [&state](KvServeJob& job) {
        state.cameras.CloseAll();
        KvToolDoctorReport report = KvToolExamineSerialLibraries(state.cameras.Options());
        FinishReport(state.jobs, job, report.code, report.error, report.document);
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
    // By handle, without following a link: a link put in the file's place after the job reads
    // nothing of what it names.
    std::string content, why;
    if (!KvToolReadRegularFile(path, &content, &why)) {
        KvServeSend(response,
                    KvServeError(410, "the file of job " + std::to_string(id) + " is gone or was replaced (" + why + ")"));
        return;
    }
    response.type = "image/png";
    response.body = std::move(content);
}

void KvServeListFiles(KvServeState& state, const KvServeRequest&, KvServeResponse& response)
{
    if (KvServeFilesServed(state.files, response))
        KvServeSend(response, KvServeReply{200, state.files.List()});
}
