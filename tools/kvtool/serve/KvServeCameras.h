// The cameras of `kvtool serve`: the last discovery and the cameras opened since, with what the
// HTTP interface does with them. Every member that calls the driver runs on the driver thread;
// the list of the last discovery (which cameras there are, which are open) is kept under a lock
// of its own, so that any thread answers from it without waiting for the driver.
#ifndef KV_SERVE_CAMERAS_H
#define KV_SERVE_CAMERAS_H

#include "KvServeHttp.h"
#include "KvTool.h"

#include <map>
#include <mutex>
#include <set>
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
    // Any thread: the cameras of the last discovery as List gives them; false when none was made.
    bool Listed(KvServeReply* reply) const;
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
    // Any thread: the descriptor of the camera with `key` in the last discovery.
    bool Find(uint32_t key, KvCameraDescriptor* descriptor) const;
    const KvToolOptions& Options() const { return m_options; }

private:
    KvServeReply Open(uint32_t key, KvCameraHandle* camera);
    KvServeReply ListLocked() const;

    KvToolOptions m_options;
    std::map<uint32_t, KvCameraHandle> m_open; // driver thread only
    // Written by the driver thread, read by any: under m_listMutex.
    mutable std::mutex m_listMutex;
    bool m_discovered = false;
    std::vector<KvCameraDescriptor> m_found;
    std::set<uint32_t> m_openKeys;
};

// The camera's key in a URL, "" when it is one, else why not.
std::string KvServeParseKey(const std::string& text, uint32_t* key);

#endif
