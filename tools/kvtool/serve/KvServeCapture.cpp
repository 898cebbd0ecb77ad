#include "KvServeCapture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
int DupFd(int fd)
{
    return _dup(fd);
}
int Dup2Fd(int from, int to)
{
    return _dup2(from, to);
}
void CloseFd(int fd)
{
    _close(fd);
}
int StreamFd(std::FILE* stream)
{
    return _fileno(stream);
}
#else
int DupFd(int fd)
{
    return dup(fd);
}
int Dup2Fd(int from, int to)
{
    return dup2(from, to);
}
void CloseFd(int fd)
{
    close(fd);
}
int StreamFd(std::FILE* stream)
{
    return fileno(stream);
}
#endif

// Points the stream's descriptor at `path` until the object goes; the stream is flushed at both ends.
class Redirect {
public:
    Redirect(std::FILE* stream, const std::string& path) : m_stream(stream)
    {
        std::fflush(m_stream);
        m_file = std::fopen(path.c_str(), "wb");
        if (m_file == nullptr)
            return;
        m_saved = DupFd(StreamFd(m_stream));
        if (m_saved >= 0)
            Dup2Fd(StreamFd(m_file), StreamFd(m_stream));
    }
    ~Redirect()
    {
        std::fflush(m_stream);
        if (m_saved >= 0) {
            Dup2Fd(m_saved, StreamFd(m_stream));
            CloseFd(m_saved);
        }
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    std::FILE* m_stream;
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::remove(path.c_str());
    return text.str();
}

} // namespace

KvServeCaptured KvServeRunCaptured(int (*subcommand)(const KvToolOptions&), KvToolOptions options,
                                   const std::string& workFolder)
{
    const std::string out = workFolder + "/captured-stdout.txt";
    const std::string err = workFolder + "/captured-stderr.txt";
    KvServeCaptured captured;
    options.json = true;
    KvToolSetJsonErrors(true);
    {
        Redirect toOut(stdout, out);
        Redirect toErr(stderr, err);
        captured.code = subcommand(options);
    }
    KvToolSetJsonErrors(false);
    captured.document = KvJson::parse(ReadAll(out), nullptr, false);
    if (captured.document.is_discarded())
        captured.document = nullptr;
    captured.warnings = ReadAll(err);
    return captured;
}
