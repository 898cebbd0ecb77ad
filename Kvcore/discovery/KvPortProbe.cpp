/*
 * Asks one open port for its information block and, when the read succeeds, turns the block into a
 * camera descriptor. ProbePort hands the read's status and byte count to the caller before testing
 * them, so they are available on failure too, and KvTracePortSkipped then words the reason for the
 * trace. Sensor geometry is chosen from the block, while the firmware version takes a separate
 * register read and the port's name a call into the serial library.
 */
#include "KvPortProbe.h"

#include "CameraRegisters.h"
#include "ClProtocol.h"
#include "ClStatusNames.h"
#include "KnownSerialDlls.h"
#include "KvTrace.h"
#include "Kvcore.h"

#include <cstring>

namespace {

// Why a port holds no camera of the family, for the trace: what the information block's read
// came back with.
void KvTracePortSkipped(uint32_t portIndex, int32_t status, uint32_t replyBytes)
{
    const char* name = ClStatusName(status);
    // The order matters: CL_PORT_FAILED covers two causes that only the byte count separates, and
    // testing for zero bytes first would report an unsent command as a missing reply.
    if (status == CL_PORT_NOT_BOUND)
        KvTraceNote("port %u skipped: the library has no clSerialRead", portIndex);
    else if (status == CL_PORT_FAILED && replyBytes == CL_INFO_WIRE_SIZE)
        KvTraceNote("port %u skipped: wrong signature (the reply does not begin with the information block's)",
                    portIndex);
    else if (status == CL_PORT_FAILED)
        KvTraceNote("port %u skipped: the read command could not be sent", portIndex);
    else if (replyBytes == 0)
        KvTraceNote("port %u skipped: no reply (%d %s)", portIndex, status, name != nullptr ? name : "");
    else
        KvTraceNote("port %u skipped: short reply, %u of %u bytes (%d %s)", portIndex, replyBytes,
                    static_cast<unsigned>(CL_INFO_WIRE_SIZE), status, name != nullptr ? name : "");
}

} // namespace

int32_t ProbePort(CCLPort& port, hSerRef serialRef, uint32_t portIndex, const char* dllFileName,
                  KvCameraDescriptor* descriptor, int32_t* readStatus, uint32_t* replyBytes)
{
    uint8_t info[CL_INFO_BLOCK_SIZE] = {};
    uint32_t bytes = 0;
    const int32_t status = port.ReadInfoBlock(serialRef, info, &bytes);
    if (readStatus != nullptr)
        *readStatus = status;
    if (replyBytes != nullptr)
        *replyBytes = bytes;
    if (status != CL_PORT_OK) {
        KvTracePortSkipped(portIndex, status, bytes);
        return CL_PORT_FAILED;
    }

    KvCameraDescriptor& d = *descriptor;
    d.structSize = KV_CAMERA_DESCRIPTOR_SIZE;
    d.isOpen = 0;
    // OpenSession passes the key's low byte to clSerialInit, so the sum has to leave the port
    // index there: a base of 0x300 with port 2 gives 0x302, which opens port 2.
    d.cameraKey = static_cast<uint32_t>(GetKeyBase(dllFileName)) + portIndex;
    d.grabberTag = static_cast<uint32_t>(GetGrabberTag(dllFileName));
    if (ClGetLe16(info + CL_INFO_SENSOR_TYPE_OFFSET) == CL_SENSOR_TYPE_CLASS1) {
        d.sensorClass = 1;
        d.sensorVariant = 1;
        d.width = 1280;
        d.height = 1024;
        d.class1Flag = 1;
    } else {
        d.sensorClass = 2;
        d.height = 1728;
        d.class1Flag = 0;
        const bool revised = ClGetLe16(info + CL_INFO_HARDWARE_REVISION_OFFSET) != 0;
        d.sensorVariant = revised ? 3 : 2;
        d.width = revised ? 2288 : 2320;
    }
    d.configCode = ClGetLe16(info + CL_INFO_CONFIG_CODE_OFFSET);
    d.cameraNumber = ClGetLe32(info + CL_INFO_CAMERA_NUMBER_OFFSET);
    d.modelCode = info[CL_INFO_MODEL_CODE_OFFSET];

    uint8_t version = 0;
    // A failed read and a register value of 0 both give version 1, so neither drops the camera.
    d.firmwareVersion = port.ReadRegister(serialRef, REG_VERSION, &version) == CL_PORT_OK && version != 0 ? version : 1;
    KvTraceNote("port %u: camera found, class %u, number %u, firmware %u", portIndex, d.sensorClass, d.cameraNumber,
                d.firmwareVersion);

    // Without the library's identifier function the name stays an empty string.
    std::memset(d.portIdentifier, 0, sizeof d.portIdentifier);
    if (port.IsBound(port.clGetSerialPortIdentifier)) {
        CLUINT32 size = sizeof d.portIdentifier;
        port.clGetSerialPortIdentifier(portIndex, d.portIdentifier, &size);
        // Ends the string even if the library filled the whole buffer.
        d.portIdentifier[sizeof d.portIdentifier - 1] = '\0';
    }
    return CL_PORT_OK;
}
