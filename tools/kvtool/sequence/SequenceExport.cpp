// The export's checks before any work, and the pipeline: workers claim frames in order, read,
// correct (each with its own correction handle) and write each to its place in the output; the
// calling thread follows them in frame order.
#include "SequenceExport.h"
#include "SequenceInput.h"
#include "SequenceWriter.h"

#include "KvToolCalibrationPlan.h"
#include "KvToolPlatform.h"
#include "OsPlatform.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

// Writers one output file takes before they wait on each other: every write into a file takes
// the file's lock, and on tmpfs and ext4 making its new pages happens under it. Measured with
// 4 MB frames (docs/performance.md): a third writer adds nothing, and more spend their time
// spinning on the lock. Threads beyond it read and correct the next frames meanwhile.
constexpr unsigned kWritersPerFile = 2;

// The threads of an export by default, at most the processors the process may use. Two, as many
// as the output takes writers: measured on tmpfs and ext4 (docs/performance.md), a third or fourth
// thread reading and correcting ahead made no export faster, as the writes into the one file are
// the bound, and each further thread costs a frame and a correction handle's maps.
constexpr unsigned kDefaultThreads = 2;

unsigned DefaultThreads()
{
    return std::min(kDefaultThreads, KvToolUsableProcessors());
}

bool EndsWith(const std::string& text, const char* end)
{
    std::string tail(end);
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

// The format the output's name asks for: no extension means a folder of PNG files.
bool FormatOfName(const std::string& output, KvSequenceFormat* format)
{
    if (EndsWith(output, ".tif") || EndsWith(output, ".tiff"))
        *format = KvSequenceFormat::Tiff;
    else if (EndsWith(output, ".raw"))
        *format = KvSequenceFormat::Raw;
    else if (output.find('.', output.find_last_of("/\\") + 1) == std::string::npos || EndsWith(output, "/") ||
             EndsWith(output, "\\"))
        *format = KvSequenceFormat::Png;
    else
        return false;
    return true;
}

std::unique_ptr<KvSequenceWriter> MakeWriter(KvSequenceFormat format, int pngLevel)
{
    switch (format) {
    case KvSequenceFormat::Raw: return KvMakeRawSequenceWriter();
    case KvSequenceFormat::Png: return KvMakePngSequenceWriter(pngLevel);
    case KvSequenceFormat::BigTiff: return KvMakeTiffSequenceWriter(true);
    default: return KvMakeTiffSequenceWriter(false);
    }
}

// A frame's buffer, zeroed, on the system's large pages where it gives them (OsAllocateLarge):
// every frame streams through it. Empty when there was no memory.
class FrameBuffer {
public:
    FrameBuffer() = default;
    explicit FrameBuffer(size_t bytes) : m_data(static_cast<uint8_t*>(OsAllocateLarge(bytes))), m_bytes(bytes) {}
    FrameBuffer(FrameBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_bytes(std::exchange(other.m_bytes, 0))
    {}
    FrameBuffer& operator=(FrameBuffer&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_bytes, other.m_bytes);
        return *this;
    }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    ~FrameBuffer() { OsFreeLarge(m_data, m_bytes); }

    uint8_t* data() const { return m_data; }
    bool empty() const { return m_data == nullptr; }

private:
    uint8_t* m_data = nullptr;
    size_t m_bytes = 0;
};

// The frames between the workers and the calling thread, under one lock. Each worker claims the
// next frame, reads it into a buffer, corrects it into another, gives the first back and writes
// the corrected frame to its place in the output; the calling thread follows the frames done in
// frame order, for the progress and for the count of frames a complete output holds. The buffers
// are shared: however many workers run, the export holds at most two frames more than it has
// workers (a worker needs two only while it corrects), so its memory stays (threads + 2) frames
// and the correction handles' maps. At most `writers` workers write at a time (one output file
// takes no more without contention); the others read and correct meanwhile.
class Pipeline {
public:
    Pipeline(const KvSequenceRequest& request, KvSequenceInput& input, KvSequenceWriter& writer, uint64_t first,
             uint64_t end, uint64_t rawBytes, uint64_t frameBytes, unsigned workers, unsigned writers)
        : m_request(request), m_input(input), m_writer(writer), m_first(first),
          m_bufferBytes(std::max(rawBytes, frameBytes)), m_buffersLeft(std::min(2 * workers, workers + 2)),
          m_writersLeft(writers), m_next(first), m_end(end)
    {}

    void Work(KvImageHandle handle)
    {
        const KvToolCorrection& c = m_request.correction;
        for (;;) {
            uint64_t index;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_stop || m_next >= m_end)
                    return;
                index = m_next++;
            }
            std::string error;
            Buffer raw = TakeBuffer();
            if (raw.empty())
                return;
            if (!m_input.Read(index, raw.data(), &error))
                return Fail(error);
            Buffer corrected = TakeBuffer();
            if (corrected.empty())
                return;
            KvStatus status =
                KvImageCorrectData(handle, raw.data(), corrected.data(), c.offsetIndex, c.gainIndex, c.repairRow,
                                   c.left, c.top, c.width, c.height, c.flags, c.lowerRowsOffset);
            GiveBuffer(std::move(raw));
            if (status != KV_SUCCESS)
                return Fail("the correction of frame " + std::to_string(index) +
                            " failed: " + KvToolStatusText(status));
            if (!TakeWriter())
                return;
            const bool written = m_writer.WriteFrame(index - m_first, corrected.data(), &error);
            GiveWriter();
            if (!written)
                return Fail(error);
            GiveBuffer(std::move(corrected));
            std::lock_guard<std::mutex> hold(m_lock);
            m_done.insert(index);
            m_changed.notify_all();
        }
    }

    // True once frame `index` is written; false when the run stopped (or `cancel` was set) first.
    bool WaitFor(uint64_t index, const std::atomic<bool>& cancel)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // A short wait so that an interruption is seen while a slow frame is still corrected.
        while (!m_stop && m_done.count(index) == 0 && !cancel)
            m_changed.wait_for(hold, std::chrono::milliseconds(50));
        if (m_stop || cancel)
            return false;
        m_done.erase(index);
        return true;
    }

    void Fail(const std::string& error)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_error.empty())
            m_error = error;
        m_stop = true;
        m_changed.notify_all();
    }

    void Stop() { Fail(""); }

    std::string Error()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_error;
    }

private:
    using Buffer = FrameBuffer;

    // A frame's buffer, made while fewer than the export's number exist and otherwise waited for
    // (every worker holding one gives it back before it waits for another); empty when the run
    // stopped, or when there is no memory for it (the run then stops with that reason).
    Buffer TakeBuffer()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_stop || !m_free.empty() || m_buffersLeft > 0; });
        if (m_stop)
            return {};
        if (!m_free.empty()) {
            Buffer buffer = std::move(m_free.back());
            m_free.pop_back();
            return buffer;
        }
        --m_buffersLeft;
        hold.unlock();
        Buffer buffer(static_cast<size_t>(m_bufferBytes));
        if (buffer.empty())
            Fail("no memory for a frame");
        return buffer;
    }

    void GiveBuffer(Buffer buffer)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_free.push_back(std::move(buffer));
        m_changed.notify_all();
    }

    // A writer's turn, waited for while the output has its writers; false when the run stopped.
    bool TakeWriter()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_stop || m_writersLeft > 0; });
        if (m_stop)
            return false;
        --m_writersLeft;
        return true;
    }

    void GiveWriter()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_writersLeft;
        m_changed.notify_all();
    }

    const KvSequenceRequest& m_request;
    KvSequenceInput& m_input;
    KvSequenceWriter& m_writer;
    const uint64_t m_first, m_bufferBytes;
    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_buffersLeft;     // buffers that may still be made
    unsigned m_writersLeft;     // workers that may start a write now
    std::vector<Buffer> m_free; // buffers made and not in use
    uint64_t m_next, m_end;
    std::set<uint64_t> m_done; // frames written that the calling thread has not yet counted
    bool m_stop = false;
    std::string m_error;
};

// Closes the correction handles whatever way the export ends.
struct Handles {
    std::vector<KvImageHandle> list;
    ~Handles()
    {
        for (KvImageHandle handle : list)
            KvImageClose(handle);
    }
};

KvSequenceResult Refuse(KvSequenceResult result, int code, const std::string& error)
{
    result.exitCode = code;
    result.error = error;
    return result;
}

} // namespace

bool KvSequenceParseFormat(const std::string& name, KvSequenceFormat* format)
{
    const KvSequenceFormat kFormats[] = {KvSequenceFormat::Tiff, KvSequenceFormat::BigTiff, KvSequenceFormat::Raw,
                                         KvSequenceFormat::Png};
    for (KvSequenceFormat f : kFormats)
        if (name == KvSequenceFormatName(f)) {
            *format = f;
            return true;
        }
    return false;
}

const char* KvSequenceFormatName(KvSequenceFormat format)
{
    switch (format) {
    case KvSequenceFormat::Tiff: return "tiff";
    case KvSequenceFormat::BigTiff: return "bigtiff";
    case KvSequenceFormat::Raw: return "raw";
    case KvSequenceFormat::Png: return "png";
    default: return "auto";
    }
}

KvSequenceResult KvSequenceExport(const KvSequenceRequest& request, const KvSequenceCallbacks& callbacks,
                                  const std::atomic<bool>& cancel)
{
    const auto start = std::chrono::steady_clock::now();
    KvSequenceResult result;
    KvSequenceRequest r = request;
    KvToolCorrection& c = r.correction;

    // Everything that can be known is checked before any frame is read.
    if (r.variant < 1 || r.variant > 3)
        return Refuse(result, kExitUsage, "the sensor variant is 1, 2 or 3, not " + std::to_string(r.variant));
    const KvToolSensorSize sensor = KvToolSensorOfVariant(r.variant);
    if (c.width == 0 && c.height == 0) {
        c.width = sensor.width;
        c.height = sensor.height;
    }
    // A window smaller than the sensor: the recording's frames are taken to be of its size.
    const bool windowGiven = c.left != 0 || c.top != 0 || c.width != sensor.width || c.height != sensor.height;
    std::string problem = KvToolCheckCorrection(r.variant, c);
    if (!problem.empty())
        return Refuse(result, kExitUsage, problem);
    result.width = c.width;
    result.height = c.height;
    result.left = c.left;
    result.top = c.top;
    result.format = r.format;
    if (r.format == KvSequenceFormat::Auto && !FormatOfName(r.output, &result.format))
        return Refuse(result, kExitUsage,
                      "cannot tell the output's format from its name " + r.output +
                          ": name it .tif, .tiff or .raw, give a folder for PNG files, or give --format");
    if (r.pngLevel != 0 && result.format != KvSequenceFormat::Png)
        return Refuse(result, kExitUsage, "--png-level applies to PNG files only, and the output is " +
                                              std::string(KvSequenceFormatName(result.format)));
    if (r.lastFrame >= 0 && r.firstFrame > static_cast<uint64_t>(r.lastFrame))
        return Refuse(result, kExitUsage, "the first frame comes after the last");

    const uint64_t rawBytes = KvToolRawFrameBytes(r.variant, c);
    const uint64_t frameBytes = uint64_t{c.width} * c.height;
    KvSequenceInput input;
    std::string error;
    if (!input.Open(r.input, rawBytes, &error))
        return Refuse(result, kExitFailure, error);
    const uint64_t whole = input.WholeFrames();
    const bool cutShort = input.ShortBytes() != 0;
    const std::string window = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                               std::to_string(c.left) + "," + std::to_string(c.top);
    // A recording's layout is the window's: one of another size would be read as frames of the
    // window without a word, so a window given whose frames do not fill the file is refused.
    if (cutShort && windowGiven)
        return Refuse(result, kExitFailure,
                      r.input + " holds " + std::to_string(whole * rawBytes + input.ShortBytes()) +
                          " bytes, not a whole number of raw frames of the window " + window + " (" +
                          std::to_string(rawBytes) + " bytes each): was it recorded with another window?");
    if (whole == 0 || r.firstFrame >= whole ||
        (r.lastFrame >= 0 && static_cast<uint64_t>(r.lastFrame) >= whole + (cutShort ? 1 : 0)))
        return Refuse(result, kExitFailure,
                      r.input + " holds " + std::to_string(whole) + " whole raw frame" + (whole == 1 ? "" : "s") +
                          " of " + std::to_string(rawBytes) + " bytes" +
                          (whole == 0 ? "" : ": frames are numbered 0 to " + std::to_string(whole - 1)) +
                          (cutShort ? std::string(whole == 0 ? " and" : ",") + " then frame " + std::to_string(whole) +
                                          " is cut short (" + std::to_string(input.ShortBytes()) + " bytes)"
                                    : "") +
                          (whole == 0 ? ""
                                      : "; the first frame asked for must be a whole one (at most " +
                                            std::to_string(whole - 1) + ") and the last at most " +
                                            std::to_string(cutShort ? whole : whole - 1)));
    const uint64_t frames = whole + (cutShort ? 1 : 0);
    const uint64_t first = r.firstFrame;
    const uint64_t last = r.lastFrame < 0 ? frames - 1 : static_cast<uint64_t>(r.lastFrame);
    const bool shortAsked = cutShort && last == whole;
    const uint64_t end = shortAsked ? whole : last + 1;
    result.framesTotal = end - first;

    // Every name the output takes is checked against the inputs (by identity) and against what
    // exists, before a frame is read.
    std::unique_ptr<KvSequenceWriter> writer = MakeWriter(result.format, r.pngLevel);
    std::vector<std::string> inputs = input.Files();
    inputs.push_back(r.input);
    problem = KvToolOutputsProblem(writer->Names(r.output), r.replace, inputs);
    if (!problem.empty())
        return Refuse(result, kExitFailure, problem + "; nothing was written");

    auto warn = [&](const std::string& warning) {
        result.warnings.push_back(warning);
        if (callbacks.warning)
            callbacks.warning(warning);
    };
    if (!input.Note().empty())
        warn(input.Note());
    KvToolCalibrationPlan plan = KvToolPlanCalibration(r.cameraNumber, r.variant, c, "the frames");
    if (!plan.refusal.empty())
        return Refuse(result, kExitFailure, plan.refusal);
    for (const std::string& warning : plan.warnings)
        warn(warning);
    result.calibrationFile = KvToolAppliedFile(plan, c);
    result.applied = KvToolAppliedText(plan, c);
    result.calibrated = plan.calibrated;

    unsigned threads = r.threads != 0 ? r.threads : DefaultThreads();
    threads = static_cast<unsigned>(std::min<uint64_t>(threads, result.framesTotal));
    result.threads = threads;
    Handles handles;
    for (unsigned i = 0; i < threads; ++i) {
        KvImageHandle handle = nullptr;
        KvStatus status = KvImageOpen(r.cameraNumber, r.variant, &handle);
        if (status != KV_SUCCESS)
            return Refuse(result, kExitFailure, "cannot open the correction: " + KvToolStatusText(status));
        handles.list.push_back(handle);
    }

    // The description names the recording wherever the output goes later.
    const std::string absolute = KvToolAbsolutePath(r.input);
    KvSequenceDescription description{r.cameraNumber, r.variant, c, result.calibrationFile,
                                      absolute.empty() ? r.input : absolute, first, KV_TOOL_VERSION, r.replace};
    if (!writer->Begin(r.output, result.framesTotal, c.width, c.height, description, &error)) {
        writer->Discard();
        return Refuse(result, kExitFailure, error);
    }

    result.started = true;
    // PNG files are one per frame, and their compression is most of a write: every worker writes.
    const unsigned writers = result.format == KvSequenceFormat::Png ? threads : std::min(threads, kWritersPerFile);
    Pipeline pipeline(r, input, *writer, first, end, rawBytes, frameBytes, threads, writers);
    std::vector<std::thread> workers;
    try {
        for (KvImageHandle handle : handles.list)
            workers.emplace_back([&pipeline, handle] { pipeline.Work(handle); });
    } catch (const std::system_error& e) {
        pipeline.Fail(std::string("cannot start a correction thread: ") + e.what());
    }
    KvSequenceProgress progress{0, result.framesTotal, 0};
    for (uint64_t index = first; index < end; ++index) {
        if (!pipeline.WaitFor(index, cancel))
            break;
        ++progress.framesDone;
        progress.bytesWritten = writer->BytesWritten();
        if (callbacks.progress)
            callbacks.progress(progress);
        if (cancel)
            break;
    }
    pipeline.Stop();
    for (std::thread& worker : workers)
        worker.join();
    result.framesWritten = progress.framesDone;
    error = pipeline.Error();

    if (error.empty() && result.framesWritten < result.framesTotal) {
        // Interrupted: the first frames written are kept as a valid output under the temporary
        // name, which never looks like the finished output.
        result.interrupted = true;
        result.exitCode = kExitInterrupted;
        if (result.framesWritten > 0 && writer->Complete(result.framesWritten, &error))
            result.kept = writer->TemporaryText();
        else
            writer->Discard();
    } else if (!error.empty() || !writer->Complete(result.framesWritten, &error) || !writer->Publish(&error)) {
        writer->Discard();
        result.exitCode = kExitFailure;
        result.error = error;
    } else {
        result.output = r.output;
        if (shortAsked) {
            result.shortFrame = "frame " + std::to_string(whole) + " holds " + std::to_string(input.ShortBytes()) +
                                " of " + std::to_string(rawBytes) + " bytes";
            result.exitCode = kExitFailure;
        }
    }
    result.bytesWritten = writer->BytesWritten();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}
