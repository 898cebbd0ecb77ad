// Whether an open camera is still there, and bringing a lost one back with its settings.
//
// A Camera Link camera gives no sign when it goes: the driver's settings and commands report
// success whether the camera heard them or not, and a status read reports 1 for a camera that
// does not answer as well as for a working one. What only a present camera can do is send its
// information block, and the camera number in it says that it is the session's camera.
#ifndef KV_TOOL_PRESENCE_H
#define KV_TOOL_PRESENCE_H

#include "KvTool.h"
#include "Kvcore.h"
#include "KvToolJson.h"

#include <cstdint>
#include <string>
#include <vector>

enum class KvToolPresence {
    Present,     // the block came with the session's camera number
    Silent,      // no block: nothing answers on the session's port
    OtherCamera, // a block with another camera number: another camera sits on the port
};

// One information block read through the session (KvReadWriteEEPROM's read: the block and two
// register reads); *answering receives the camera number that answered, 0 when none did.
KvToolPresence KvToolCheckPresence(KvCameraHandle camera, uint32_t cameraNumber, uint32_t* answering);

// The settings the camera's configuration file keeps, as the session holds them now, by name.
struct KvToolSetting {
    uint32_t id;
    uint32_t value;
};
std::vector<KvToolSetting> KvToolStoredSettings(KvCameraHandle camera);

// The key under which the last discovery found the camera with this number, false when it did
// not find it.
bool KvToolFindCamera(const std::vector<KvCameraDescriptor>& cameras, uint32_t cameraNumber, uint32_t* key);

// Brings a camera that answers again back under `key`: closes the old session (its
// configuration file then holds every setting of the session, those made while the camera was
// away included), discovers again, opens the camera again (the open applies the file) and reads
// the settings back. On success *camera is the new session; on failure it is null (the old
// session is closed either way) and `error` says why.
struct KvToolRestore {
    bool opened = false;
    uint32_t key = 0;
    KvJson restored = KvJson::object();    // name: value, read back as the old session held it
    KvJson notRestored = KvJson::object(); // name: {"was": old, "now": read back}
    std::string error;
};
KvToolRestore KvToolRestoreCamera(const KvToolOptions& options, KvCameraHandle* camera, uint32_t cameraNumber);

#endif
