// POST /api/exports: a recording of the served folder through the correction into a TIFF stack,
// raw frames or PNG files, as a job with the frames done as its progress.
#include "KvServeRoutes.h"

#include "KvServeRequests.h"
#include "KvToolCorrectionOptions.h"
#include "sequence/SequenceExport.h"

namespace {

// Checks the request and fills the export's; "" or why not.
std::string ExportRequest(KvServeState& state, const KvJson& body, KvSequenceRequest* request)
{
    if (!body.is_object())
        return "the body is a JSON object: {\"camera\": KEY, \"input\": NAME, \"output\": NAME.tif}";
    std::string why =
        KvServeUnknownMember(body, {"camera", "cameraNumber", "sensorVariant", "input", "output", "replace", "format",
                                    "frames", "flags", "window", "offsetIndex", "gainIndex", "repairRow",
                                    "lowerRowsOffset", "allowMissingMaps"});
    if (why.empty())
        why = KvServeCameraOf(state, body, &request->cameraNumber, &request->variant);
    bool replace = false;
    if (why.empty())
        why = KvServeYesNo(body, "replace", false, &replace);
    if (!why.empty())
        return why;
    if (!body.contains("input") || !body["input"].is_string() || !body.contains("output") ||
        !body["output"].is_string())
        return "\"input\" and \"output\" name files of the served folder";
    // A recording is one file: a folder of frames would be a folder the API reads through.
    request->input = state.files.Input(body["input"].get<std::string>(), &why);
    if (request->input.empty())
        return why;
    request->replace = replace;
    request->output = state.files.Output(body["output"].get<std::string>(), replace, &why);
    if (request->output.empty())
        return why;
    why = KvToolReadCorrectionJson(body, request->variant, &request->correction);
    if (!why.empty())
        return why;
    auto format = body.find("format");
    if (format != body.end() &&
        (!format->is_string() || !KvSequenceParseFormat(format->get<std::string>(), &request->format)))
        return "format is \"tiff\", \"bigtiff\", \"raw\" or \"png\", not " + format->dump();
    auto frames = body.find("frames");
    if (frames != body.end()) {
        const std::string text = frames->is_string() ? frames->get<std::string>() : std::string();
        size_t colon = text.find(':');
        uint32_t first = 0, last = 0;
        if (colon == std::string::npos || !KvToolParseU32(text.substr(0, colon), &first) ||
            (colon + 1 < text.size() && !KvToolParseU32(text.substr(colon + 1), &last)))
            return "frames is \"FIRST:LAST\" (from 0, both included) or \"FIRST:\"";
        request->firstFrame = first;
        if (colon + 1 < text.size())
            request->lastFrame = last;
    }
    // One correction thread: while it runs, it is the only thread that calls the driver (the
    // driver thread waits for the export), so the server's rule of one caller at a time holds.
    request->threads = 1;
    return "";
}

} // namespace

void KvServeStartExport(KvServeState& state, const KvServeRequest& http, KvServeResponse& response)
{
    KvJson body;
    if (!KvServeFilesServed(state.files, response) || !KvServeBody(http, response, &body))
        return;
    KvSequenceRequest request;
    std::string why = ExportRequest(state, body, &request);
    if (!why.empty()) {
        KvServeSend(response, KvServeError(400, why + "; nothing was written"));
        return;
    }
    KvServeStartJob(state, response, "export", "exporting a recording", [&state, request](KvServeJob& job) {
        KvJson warnings = KvJson::array();
        KvSequenceCallbacks callbacks;
        callbacks.progress = [&state, &job](const KvSequenceProgress& p) {
            state.jobs.Progress(job, p.framesTotal ? static_cast<double>(p.framesDone) / p.framesTotal : 0.0,
                                "frame " + std::to_string(p.framesDone) + " of " + std::to_string(p.framesTotal));
        };
        callbacks.warning = [&warnings](const std::string& warning) { warnings.push_back(warning); };
        KvSequenceResult result = KvSequenceExport(request, callbacks, job.cancel);
        KvJson summary = KvSequenceResultJson(result, request);
        summary["warnings"] = warnings;
        std::string reason = result.error;
        if (result.interrupted)
            reason = "cancelled after " + std::to_string(result.framesWritten) + " of " +
                     std::to_string(result.framesTotal) + " frames";
        else if (reason.empty() && !result.shortFrame.empty())
            reason = "the recording ends with a frame cut short (" + result.shortFrame + "); the " +
                     std::to_string(result.framesWritten) + " whole frames before it were written";
        if (result.exitCode == kExitOk && !result.interrupted)
            state.jobs.Finish(job, summary);
        else
            state.jobs.Fail(job, reason.empty() ? "failed with exit code " + std::to_string(result.exitCode) : reason,
                            summary);
    });
}
