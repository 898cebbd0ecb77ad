// The cameras of `kvtool serve`: the last discovery and the cameras opened since, with what the
// HTTP interface does with them. Every member runs on the driver thread.
#ifndef KV_SERVE_CAMERAS_H
#define KV_SERVE_CAMERAS_H

#include "KvServeHttp.h"
#include "KvTool.h"

#include <map>
#include <string>
#include <vector>

class KvServeCameras {
public:
    explicit KvServeCameras(const KvToolOptions& options) : m_options(options) {}
    KvServeCameras(const KvServeCameras&) = delete;
    KvServeCameras& operator=(const KvServeCameras&) = delete;

    // A new discovery. It probes every port, those of open cameras too, so the open cameras are
    // closed first (their configuration files written).
    KvServeReply Discover();
    // The cameras of the last discovery (made now when none was), each with "open".
    KvServeReply List();
    // The calls on one camera open it when it is not open yet; that takes seconds.
    KvServeReply Info(uint32_t key);
    KvServeReply Parameters(uint32_t key);
    KvServeReply SetParameters(uint32_t key, const KvJson& values);
    KvServeReply Command(uint32_t key, const std::string& name);
    KvServeReply Status(uint32_t key);
    KvServeReply EepromRead(uint32_t key);
    KvServeReply EepromWrite(uint32_t key, const KvJson& request);
    KvServeReply Close(uint32_t key);
    void CloseAll();
    size_t OpenCount() const { return m_open.size(); }
    // The descriptor of the camera with `key` in the last discovery.
    bool Find(uint32_t key, KvCameraDescriptor* descriptor) const;
    const KvToolOptions& Options() const { return m_options; }

private:
    KvServeReply Open(uint32_t key, KvCameraHandle* camera);

    KvToolOptions m_options;
    bool m_discovered = false;
    std::vector<KvCameraDescriptor> m_found;
    std::map<uint32_t, KvCameraHandle> m_open;
};

// The camera's key in a URL, "" when it is one, else why not.
std::string KvServeParseKey(const std::string& text, uint32_t* key);

#endif
