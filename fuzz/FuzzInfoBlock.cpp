// Any information block a camera may carry: the discovery probe's reading of its fields, then a
// whole camera session on it (the block's fields, the sensor-class table, the bias area, the
// timing constants) with every parameter, command and information item. The camera is the
// simulated one with the fuzz input as its EEPROM; the bytes after the first 512 are up to eight
// parameter settings (parameter id, then a 32-bit value) tried on the open session (a Gain costs
// a bias load of 800 register writes: more settings would only slow the search).
#include "CCamera.h"
#include "KvPortProbe.h"
#include "OsPlatform.h"
#include "SimInstance.h"
#include "SimSerialApi.h"
#include "clsersim.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int gLibraryToken;

void BindSimulatedCamera(CCLPort& port)
{
    port.library = &gLibraryToken; // not owned: nothing is freed
    port.clSerialInit = clSerialInit;
    port.clSerialRead = clSerialRead;
    port.clSerialWrite = clSerialWrite;
    port.clSerialClose = clSerialClose;
    port.clFlushPort = clFlushPort;
    port.clGetSupportedBaudRates = clGetSupportedBaudRates;
    port.clSetBaudRate = clSetBaudRate;
    port.clGetSerialPortIdentifier = clGetSerialPortIdentifier;
}

void NoPause(uint32_t) {}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

// The fuzzer waits for nothing and finds no files: the session's pauses and the serial layer's
// pause return at once, and the configuration and calibration folders do not exist.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OsReplaceSleep(NoPause);
    setenv("KVCORE_CONFIG_DIR", "/nonexistent/kvcore-fuzz", 1);
    setenv("ZORCOMMON", "/nonexistent/kvcore-fuzz", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (SimCurrentGrabber() == nullptr || SimReset(SIM_ALL_PORTS) != SIM_OK)
        return 0;
    uint8_t image[512] = {};
    std::memcpy(image, data, size < sizeof image ? size : sizeof image);
    SimSetEeprom(0, image);
    SimSetBusyPolls(0, 1);

    // Discovery's view of the block.
    KvCameraDescriptor descriptor;
    {
        CCLPort probe;
        BindSimulatedCamera(probe);
        hSerRef ref = nullptr;
        if (clSerialInit(0, &ref) != CL_ERR_NO_ERR)
            return 0;
        int32_t found = ProbePort(probe, ref, 0, "clsersim.dll", &descriptor);
        clSerialClose(ref);
        if (found != 0)
            return 0;
        Check(descriptor.structSize == KV_CAMERA_DESCRIPTOR_SIZE);
        Check(descriptor.portIdentifier[sizeof descriptor.portIdentifier - 1] == '\0');
        Check(descriptor.sensorClass == 1 || descriptor.sensorClass == 2);
    }

    // The session's view of it.
    std::unique_ptr<CCamera> camera(new CCamera);
    CCLPort* port = new CCLPort;
    BindSimulatedCamera(*port);
    if (camera->OpenSession(descriptor, port) != KV_SUCCESS)
        return 0;
    std::vector<uint8_t> mask(descriptor.height + 1, 1);
    for (size_t at = 512; at + 5 <= size && at < 512 + 8 * 5; at += 5) {
        int32_t parameter = data[at] % KV_PARAM_COUNT;
        uint32_t value = static_cast<uint32_t>(data[at + 1]) | data[at + 2] << 8 | data[at + 3] << 16 |
                         static_cast<uint32_t>(data[at + 4]) << 24;
        if (parameter == KV_PARAM_ROW_MASK) {
            uintptr_t address = reinterpret_cast<uintptr_t>(mask.data());
            camera->SetParameter(parameter, static_cast<uint32_t>(address),
                                 static_cast<uint32_t>(uint64_t(address) >> 32));
        } else {
            camera->SetParameter(parameter, value, 0);
        }
    }
    for (uint32_t parameter = 0; parameter < KV_PARAM_COUNT; ++parameter) {
        uint32_t minimum = 0, maximum = 0, extra = 0;
        camera->GetParameterAttribute(parameter, &minimum, &maximum);
        std::vector<uint8_t> value(descriptor.height + 8, 0xEE);
        camera->GetParameter(parameter, value.data(), &extra);
        if (parameter == KV_PARAM_ROW_MASK)
            Check(value[descriptor.height] == 0xEE); // no more than a row mask
        else
            Check(value[4] == 0xEE); // no more than one value
    }
    for (int32_t command = KV_CMD_START; command <= KV_CMD_RESET; ++command)
        camera->SendCommand(command);
    for (int32_t item = 0; item <= KV_INFO_CLASS1_FLAG; ++item) {
        int32_t value = 0, second = 0;
        camera->GetCameraInfo(item, &value, &second);
    }
    uint8_t block[CL_INFO_BLOCK_SIZE + 1];
    block[CL_INFO_BLOCK_SIZE] = 0xEE;
    camera->ReadWriteEEPROM(0, block, 0);
    Check(block[CL_INFO_BLOCK_SIZE] == 0xEE);
    camera->CloseSession();
    return 0;
}
