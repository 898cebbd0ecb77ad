// The routes of `kvtool serve` that start jobs (corrections, selftest, doctor) and report them.
#include "KvServeServer.h"

#include "KvServeHttp.h"
#include "KvServeJobPost.h"
#include "KvServeRequests.h"
#include "KvToolCorrectFrame.h"
#include "KvToolPlatform.h"

#include <cstdio>

void KvServeInstallExportRoute(httplib::Server& server, KvServeState& state);

void KvServeSendAccepted(httplib::Response& response, const KvServeJob& job)
{
    response.set_header("Location", "/api/jobs/" + std::to_string(job.id));
    KvServeSend(response, KvServeReply{202, KvJson{{"job", job.id}, {"url", "/api/jobs/" + std::to_string(job.id)}}});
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
                                                  "flags", "window", "offsetIndex", "gainIndex", "repairRow"});
    if (why.empty())
        why = KvServeCameraOf(state, body, &request->cameraNumber, &request->variant);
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
    request->output = state.files.Output(output, body.value("replace", false) == true, &why);
    if (request->output.empty())
        return why;
    KvToolOptions options;
    why = KvServeOptionFlags(body, &options);
    if (why.empty())
        why = KvToolReadCorrectionOptions(options, request->variant, &request->correction);
    if (why.empty())
        why = KvToolCheckCorrection(request->variant, request->correction);
    return why;
}

void InstallCorrection(httplib::Server& server, KvServeState& state)
{
    server.Post("/api/corrections", [&state](const httplib::Request& request, httplib::Response& response) {
        KvJson body;
        if (!KvServeFilesServed(state.files, response) || !KvServeBody(request, response, &body))
            return;
        KvToolCorrectRequest correction;
        std::string why = CorrectionRequest(state, body, &correction);
        if (!why.empty()) {
            KvServeSend(response, KvServeError(400, why + "; nothing was written"));
            return;
        }
        std::shared_ptr<KvServeJob> job = state.jobs.Create("correction");
        KvServePostJob(state.driver, state.jobs, job, "correcting a frame", [&state, job, correction] {
            state.jobs.Progress(*job, 0.1, "correcting the frame");
            // The raw frame as it came, for the view beside the corrected one, from the same read.
            KvToolCorrectRequest request = correction;
            request.rawPreview = state.workFolder + "/raw-" + std::to_string(job->id) + ".png";
            KvToolCorrectResult result = KvToolCorrectFrame(request);
            if (result.code != kExitOk) {
                std::remove(request.rawPreview.c_str());
                state.jobs.Fail(*job, result.error, KvJson{{"error", result.error}, {"warnings", result.warnings}});
                return;
            }
            state.jobs.AddFile(*job, "corrected", request.output);
            if (result.previewWritten)
                state.jobs.AddFile(*job, "raw", request.rawPreview, true);
            KvJson summary = result.summary;
            summary["warnings"] = result.warnings;
            state.jobs.Finish(*job, summary);
        });
        KvServeSendAccepted(response, *job);
    });
}

// selftest and doctor probe every port the way discovery does, open cameras' too: the server's
// open cameras are closed first (their configuration files written) and open again when next used.
void InstallChecks(httplib::Server& server, KvServeState& state)
{
    server.Post(R"(/api/cameras/([^/]+)/selftest)",
                [&state](const httplib::Request& request, httplib::Response& response) {
                    uint32_t key = 0;
                    if (!KvServeKey(request, response, &key))
                        return;
                    std::shared_ptr<KvServeJob> job = state.jobs.Create("selftest");
                    KvServePostJob(state.driver, state.jobs, job,
                                   "running camera " + std::to_string(key) + "'s selftest", [&state, job, key] {
                                       state.cameras.CloseAll();
                                       KvToolSelftestReport report = KvToolRunSelftest(state.cameras.Options(), key);
                                       FinishReport(state.jobs, *job, report.code, report.error, report.document);
                                   });
                    KvServeSendAccepted(response, *job);
                });
    server.Post("/api/doctor", [&state](const httplib::Request&, httplib::Response& response) {
        std::shared_ptr<KvServeJob> job = state.jobs.Create("doctor");
        KvServePostJob(state.driver, state.jobs, job, "running the doctor", [&state, job] {
            state.cameras.CloseAll();
            KvToolDoctorReport report = KvToolExamineSerialLibraries(state.cameras.Options());
            FinishReport(state.jobs, *job, report.code, report.error, report.document);
        });
        KvServeSendAccepted(response, *job);
    });
}

bool JobId(const httplib::Request& request, httplib::Response& response, uint32_t* id)
{
    if (KvToolParseU32(request.matches[1], id))
        return true;
    KvServeSend(response, KvServeError(400, "'" + std::string(request.matches[1]) + "' is not a job number"));
    return false;
}

void InstallJobs(httplib::Server& server, KvServeState& state)
{
    server.Get("/api/jobs", [&state](const httplib::Request&, httplib::Response& response) {
        KvServeSend(response, KvServeReply{200, state.jobs.List()});
    });
    server.Get(R"(/api/jobs/([^/]+))", [&state](const httplib::Request& request, httplib::Response& response) {
        uint32_t id = 0;
        if (!JobId(request, response, &id))
            return;
        KvJson job = state.jobs.Describe(id);
        KvServeSend(response,
                    job.is_null() ? KvServeError(404, "no job " + std::to_string(id)) : KvServeReply{200, job});
    });
    server.Post(R"(/api/jobs/([^/]+)/cancel)", [&state](const httplib::Request& request, httplib::Response& response) {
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
    });
    server.Get(R"(/api/jobs/([^/]+)/files/(corrected|raw))",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   uint32_t id = 0;
                   std::string path;
                   if (!JobId(request, response, &id))
                       return;
                   if (!state.jobs.File(id, request.matches[2], &path)) {
                       KvServeSend(response, KvServeError(404, "job " + std::to_string(id) + " made no such file"));
                       return;
                   }
                   // By handle, without following a link: a link put in the file's place after
                   // the job reads nothing of what it names.
                   std::string content, why;
                   if (!KvToolReadRegularFile(path, &content, &why)) {
                       KvServeSend(response, KvServeError(410, "the file of job " + std::to_string(id) +
                                                                   " is gone or was replaced (" + why + ")"));
                       return;
                   }
                   response.set_content(content, "image/png");
               });
    server.Get("/api/files", [&state](const httplib::Request&, httplib::Response& response) {
        if (KvServeFilesServed(state.files, response))
            KvServeSend(response, KvServeReply{200, state.files.List()});
    });
}

} // namespace

void KvServeInstallJobRoutes(httplib::Server& server, KvServeState& state)
{
    InstallCorrection(server, state);
    KvServeInstallExportRoute(server, state);
    InstallChecks(server, state);
    InstallJobs(server, state);
}
