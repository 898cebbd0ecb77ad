// kvtool sequence: a recording through the correction into a TIFF stack, raw frames with a
// sidecar, or a folder of PNG files; progress on a terminal, a summary at the end.
#include "KvTool.h"
#include "KvToolJson.h"
#include "KvToolPlatform.h"
#include "sequence/SequenceExport.h"

#include "OsPlatform.h"

#include <chrono>
#include <cstdio>

namespace {

// "FIRST:LAST" or "FIRST:" (to the end).
bool ParseFrames(const std::string& text, KvSequenceRequest* request)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    uint32_t first = 0, last = 0;
    if (!KvToolParseU32(text.substr(0, colon), &first))
        return false;
    request->firstFrame = first;
    if (colon + 1 == text.size())
        return true;
    if (!KvToolParseU32(text.substr(colon + 1), &last))
        return false;
    request->lastFrame = last;
    return true;
}

// One line on the terminal, redrawn at most five times a second.
class ProgressLine {
public:
    explicit ProgressLine(bool shown) : m_shown(shown), m_start(Clock::now()), m_last(m_start) {}

    void Show(const KvSequenceProgress& p)
    {
        auto now = Clock::now();
        if (!m_shown || (now - m_last < std::chrono::milliseconds(200) && p.framesDone < p.framesTotal))
            return;
        m_last = now;
        double seconds = std::chrono::duration<double>(now - m_start).count();
        double rate = seconds > 0 ? p.framesDone / seconds : 0;
        double left = rate > 0 ? (p.framesTotal - p.framesDone) / rate : 0;
        std::fprintf(stderr, "\r%llu/%llu frames  %.1f frames/s  %.0f MB/s  %d:%02d left   ",
                     static_cast<unsigned long long>(p.framesDone), static_cast<unsigned long long>(p.framesTotal),
                     rate, seconds > 0 ? p.bytesWritten / seconds / 1e6 : 0.0, static_cast<int>(left) / 60,
                     static_cast<int>(left) % 60);
        m_drawn = true;
    }

    void Clear()
    {
        if (m_drawn)
            std::fprintf(stderr, "\r%70s\r", "");
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_shown;
    bool m_drawn = false;
    Clock::time_point m_start, m_last;
};

void PrintSummary(const KvSequenceResult& r, const KvSequenceRequest& request, bool json)
{
    double rate = r.seconds > 0 ? r.framesWritten / r.seconds : 0;
    double megabytes = r.seconds > 0 ? r.bytesWritten / r.seconds / 1e6 : 0;
    if (json) {
        KvToolPrintJson(KvSequenceResultJson(r, request));
        return;
    }
    if (r.output.empty())
        return;
    const unsigned long long firstFrame = request.firstFrame;
    std::printf("wrote %llu frames of %ux%u (flags %u) into %s (%s) in %.1f s: %.1f frames/s, %.0f MB/s, %u thread%s; "
                "the window %ux%u at %u,%u, frames %llu to %llu of the recording; %s\n",
                static_cast<unsigned long long>(r.framesWritten), r.width, r.height, request.correction.flags,
                r.output.c_str(), KvSequenceFormatName(r.format), r.seconds, rate, megabytes, r.threads,
                r.threads == 1 ? "" : "s", r.width, r.height, r.left, r.top, firstFrame,
                firstFrame + r.framesWritten - (r.framesWritten > 0 ? 1 : 0), r.applied.c_str());
}

} // namespace

KvJson KvSequenceResultJson(const KvSequenceResult& r, const KvSequenceRequest& request)
{
    double rate = r.seconds > 0 ? r.framesWritten / r.seconds : 0;
    return KvJson{{"output", r.output.empty() ? KvJson(nullptr) : KvJson(r.output)},
                  {"kept", r.kept.empty() ? KvJson(nullptr) : KvJson(r.kept)},
                  {"format", KvSequenceFormatName(r.format)},
                  {"framesWritten", r.framesWritten},
                  {"framesTotal", r.framesTotal},
                  {"width", r.width},
                  {"height", r.height},
                  {"window", {{"left", r.left}, {"top", r.top}, {"width", r.width}, {"height", r.height}}},
                  {"firstFrame", request.firstFrame},
                  {"flags", request.correction.flags},
                  {"threads", r.threads},
                  {"bytesWritten", r.bytesWritten},
                  {"seconds", r.seconds},
                  {"framesPerSecond", rate},
                  {"calibrated", r.calibrated},
                  {"calibrationFile", r.calibrationFile.empty() ? KvJson(nullptr) : KvJson(r.calibrationFile)},
                  {"applied", r.applied},
                  {"shortFrame", r.shortFrame.empty() ? KvJson(nullptr) : KvJson(r.shortFrame)},
                  {"interrupted", r.interrupted},
                  {"warnings", r.warnings},
                  {"error", r.error.empty() ? KvJson(nullptr) : KvJson(r.error)},
                  {"exitCode", r.exitCode}};
}

int KvToolSequence(const KvToolOptions& options)
{
    if (options.args.size() != 4)
        return KvToolError(kExitUsage, "usage: kvtool sequence CAMERA VARIANT RAW OUT [options] (see --help)");
    KvSequenceRequest request;
    if (!KvToolParseU32(options.args[0], &request.cameraNumber))
        return KvToolError(kExitUsage, "'%s' is not a camera number", options.args[0].c_str());
    if (!KvToolParseI32(options.args[1], &request.variant) || request.variant < 1 || request.variant > 3)
        return KvToolError(kExitUsage, "the sensor variant is 1, 2 or 3, not '%s'", options.args[1].c_str());
    request.input = options.args[2];
    request.output = options.args[3];
    std::string problem = KvToolReadCorrectionOptions(options, request.variant, &request.correction);
    if (!problem.empty())
        return KvToolError(kExitUsage, "%s", problem.c_str());
    std::string text;
    if (KvToolFlag(options, "format", &text) && !KvSequenceParseFormat(text, &request.format))
        return KvToolError(kExitUsage, "--format takes tiff, bigtiff, raw or png, not '%s'", text.c_str());
    if (KvToolFlag(options, "frames", &text) && !ParseFrames(text, &request))
        return KvToolError(kExitUsage, "--frames takes FIRST:LAST (frame numbers from 0, both included) or FIRST:");
    uint32_t threads = 0;
    if (KvToolFlag(options, "threads", &text) && (!KvToolParseU32(text, &threads) || threads == 0 || threads > 256))
        return KvToolError(kExitUsage, "--threads takes a number from 1 to 256");
    request.threads = threads;
    uint32_t pngLevel = 0;
    if (KvToolFlag(options, "png-level", &text) && (!KvToolParseU32(text, &pngLevel) || pngLevel < 1 || pngLevel > 9))
        return KvToolError(kExitUsage, "--png-level takes zlib's level from 1 (fastest) to 9 (smallest)");
    request.pngLevel = int(pngLevel);
    bool quiet = KvToolFlag(options, "quiet", &text);
    request.replace = KvToolFlag(options, "replace", &text);

    static std::atomic<bool> interrupted{false};
    KvToolCatchInterrupt(&interrupted);
    ProgressLine line(!quiet && OsIsTerminal(stderr));
    KvSequenceCallbacks callbacks;
    callbacks.progress = [&line](const KvSequenceProgress& p) { line.Show(p); };
    callbacks.warning = [](const std::string& warning) { KvToolWarning("%s", warning.c_str()); };
    KvSequenceResult result = KvSequenceExport(request, callbacks, interrupted);
    line.Clear();

    // Refused before any work: one message, as every command gives it.
    if (!result.started)
        return KvToolError(result.exitCode, "%s", result.error.c_str());
    if (!options.json && result.interrupted)
        std::fprintf(stderr, "kvtool: interrupted after %llu of %llu frames: %s; %s was not written\n",
                     static_cast<unsigned long long>(result.framesWritten),
                     static_cast<unsigned long long>(result.framesTotal),
                     result.kept.empty() ? "nothing was kept"
                                         : ("the frames written are kept, complete, in " + result.kept).c_str(),
                     request.output.c_str());
    else if (!options.json && !result.error.empty())
        std::fprintf(stderr, "kvtool: %s after %llu of %llu frames; nothing was kept\n", result.error.c_str(),
                     static_cast<unsigned long long>(result.framesWritten),
                     static_cast<unsigned long long>(result.framesTotal));
    else if (!options.json && !result.shortFrame.empty())
        std::fprintf(
            stderr, "kvtool: %s ends with a frame cut short: %s; the %llu whole frames before it were written\n",
            request.input.c_str(), result.shortFrame.c_str(), static_cast<unsigned long long>(result.framesWritten));
    if (options.json || !quiet)
        PrintSummary(result, request, options.json);
    return result.exitCode;
}
