#include "GcConnections.h"

#include "GcCallerPort.h"
#include "GcFeatureMap.h"
#include "KitText.h"
#include "KvBaudRate.h"
#include "KvDriverState.h"
#include "KvPortProbe.h"
#include "OsPlatform.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct GcSlot {
    GcConnection connection;
    uint32_t generation; // raised at every disconnect
    bool used;
};

GcSlot g_slots[GC_MAX_CONNECTIONS];

uint32_t GcCookie(uint32_t slot)
{
    return (g_slots[slot].generation << 8) | (slot + 1);
}

std::vector<std::string> GcSplitId(const char* id)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = id; *p != '\0'; ++p) {
        if (*p == '#') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    parts.push_back(part);
    return parts;
}

// A template part matches when it is empty or equal; parts beyond the template match anything.
bool GcTemplateMatches(const std::vector<std::string>& wanted, const std::vector<std::string>& id)
{
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!wanted[i].empty() && (i >= id.size() || wanted[i] != id[i]))
            return false;
    return true;
}

std::string GcDeviceId(const KvCameraDescriptor& d)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s#%s#class%u-model%u#%u#%u", GC_VENDOR_NAME, GC_FAMILY_NAME, d.sensorClass,
                  d.modelCode, d.firmwareVersion, d.cameraNumber);
    return text;
}

int32_t GcProbeFailure(int32_t readStatus, uint32_t replyBytes)
{
    if (readStatus == CL_PORT_FAILED && replyBytes == CL_INFO_WIRE_SIZE)
        return CLP_ERR_WRONG_SIGNATURE;
    if (replyBytes > 0 && replyBytes < CL_INFO_WIRE_SIZE)
        return CLP_ERR_SHORT_REPLY;
    return CLP_ERR_NO_CAMERA;
}

} // namespace

int32_t GcProbeAndConnect(ISerial* serial, const char* idTemplate, char* id, uint32_t* idSize, uint32_t* cookie)
{
    if (serial == nullptr || id == nullptr || idSize == nullptr || cookie == nullptr)
        return CL_ERR_INVALID_PTR;
    const std::vector<std::string> wanted = GcSplitId(idTemplate != nullptr ? idTemplate : "");
    const std::vector<std::string> makerAndFamily(wanted.begin(),
                                                  wanted.begin() + (wanted.size() < 2 ? wanted.size() : 2));
    if (!GcTemplateMatches(makerAndFamily, {GC_VENDOR_NAME, GC_FAMILY_NAME}))
        return CL_ERR_INVALID_DEVICEID; // another maker's template: the port is not touched

    uint32_t slot = 0;
    while (slot < GC_MAX_CONNECTIONS && g_slots[slot].used)
        ++slot;
    if (slot == GC_MAX_CONNECTIONS)
        return CLP_ERR_TOO_MANY_CONNECTIONS;

    GcCallerPort* port = new (std::nothrow) GcCallerPort(serial);
    CCamera* camera = new (std::nothrow) CCamera;
    if (port == nullptr || camera == nullptr) {
        delete port;
        delete camera;
        return CLP_ERR_OPEN_FAILED;
    }
    // As discovery probes a port: its baud rate first, a pause, then the information block.
    const hSerRef serialRef = port->Reference();
    KvSetPortBaudRate(*port, serialRef, KvBaudFallback::Discovery);
    OsSleepMilliseconds(100);
    // What an earlier exchange left on the line (the rest of a reply that came after its read
    // gave up) would be read as the start of the information block: it goes first, until the
    // line has been quiet for a register read's time-out.
    port->Drain(CL_TIMEOUT_REGISTER_MS);
    port->TakeDiscarded();
    KvCameraDescriptor descriptor = {};
    int32_t readStatus = CL_PORT_OK;
    uint32_t replyBytes = 0;
    const int32_t probed = ProbePort(*port, serialRef, 0, "", &descriptor, &readStatus, &replyBytes);
    // A camera's replies are exactly as long as asked for: bytes after the information block or
    // the firmware register mean that the bytes read were not what was asked for. Draining until
    // the line is quiet also keeps the rest of a reply cut short from meeting the next probe.
    // The rest of a reply cut short may be a whole time-out late: it is waited for as long.
    const uint32_t extra =
        port->TakeDiscarded() + port->Drain(replyBytes > 0 && replyBytes < CL_INFO_WIRE_SIZE ? CL_TIMEOUT_INFO_MS
                                                                                             : CL_TIMEOUT_REGISTER_MS);
    if (probed != CL_PORT_OK || extra > 0) {
        delete port;
        delete camera;
        return probed != CL_PORT_OK ? GcProbeFailure(readStatus, replyBytes) : CLP_ERR_LONG_REPLY;
    }
    const std::string deviceId = GcDeviceId(descriptor);
    if (!GcTemplateMatches(wanted, GcSplitId(deviceId.c_str()))) {
        delete port;
        delete camera;
        return CL_ERR_INVALID_DEVICEID;
    }
    const uint32_t needed = static_cast<uint32_t>(deviceId.size() + 1);
    if (*idSize < needed) {
        *idSize = needed;
        delete port;
        delete camera;
        return CL_ERR_BUFFER_TOO_SMALL;
    }

    descriptor.isOpen = 0;
    if (camera->StartSession(descriptor, port, serialRef) != KV_SUCCESS) { // the session owns the port now
        delete camera;
        return CLP_ERR_OPEN_FAILED;
    }
    // The open chose the rate as KvOpenCamera does; remember it for clpGetParam.
    CLUINT32 supported = 0;
    uint32_t rate = CL_BAUDRATE_9600;
    if (serial->clGetSupportedBaudRates(&supported) == CL_ERR_NO_ERR)
        rate = KvChooseBaudRate(supported, g_driver.preferredBaudRate, KvBaudFallback::Open);

    KitCopyText(id, *idSize, deviceId.c_str());
    *idSize = needed;
    g_slots[slot].used = true;
    g_slots[slot].connection.camera = camera;
    g_slots[slot].connection.port = port;
    g_slots[slot].connection.baudRate = rate;
    *cookie = GcCookie(slot);
    return CL_ERR_NO_ERR;
}

GcConnection* GcFindConnection(uint32_t cookie, ISerial* serial)
{
    const uint32_t slot = (cookie & 0xFF) - 1;
    if (slot >= GC_MAX_CONNECTIONS || !g_slots[slot].used || GcCookie(slot) != cookie)
        return nullptr;
    GcConnection* connection = &g_slots[slot].connection;
    if (serial != nullptr)
        connection->port->Use(serial);
    return connection;
}

int32_t GcDisconnect(uint32_t cookie)
{
    GcConnection* connection = GcFindConnection(cookie, nullptr);
    if (connection == nullptr)
        return CL_ERR_INVALID_COOKIE;
    const uint32_t slot = (cookie & 0xFF) - 1;
    connection->camera->CloseSession(); // writes the configuration file; the caller's port stays open
    delete connection->camera;
    g_slots[slot].used = false;
    g_slots[slot].connection = GcConnection{};
    g_slots[slot].generation = (g_slots[slot].generation + 1) & 0xFFFFFF;
    return CL_ERR_NO_ERR;
}

void GcDisconnectAll()
{
    for (uint32_t slot = 0; slot < GC_MAX_CONNECTIONS; ++slot)
        if (g_slots[slot].used)
            GcDisconnect(GcCookie(slot));
}
