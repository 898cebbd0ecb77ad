/*
 * Installs a grabber built from configuration text as the current one, and opens a CCLPort whose
 * entry points are the simulator's own functions. The port opens on the current grabber, so a test
 * calls UseGrabber first.
 */
#include "SimTestSupport.h"

#include "SimSerialApi.h"

#include <cstdio>
#include <memory>

namespace {
// Its address serves as a non-null library handle; no library is loaded.
int gLibraryToken;
}

SimGrabber& UseGrabber(const std::string& configText, SimClock& clock)
{
    SimConfigResult parsed;
    parsed.config = SimDefaultConfig();
    if (!configText.empty())
        parsed = SimParseConfig(configText, "test.ini");
    SimReplaceGrabber(std::unique_ptr<SimGrabber>(new SimGrabber(parsed.config, parsed.message, clock)));
    return *SimCurrentGrabber();
}

SimTestPort::SimTestPort(uint32_t index)
{
    port.library = &gLibraryToken;
    port.clSerialInit = clSerialInit;
    port.clSerialRead = clSerialRead;
    port.clSerialWrite = clSerialWrite;
    port.clSerialClose = clSerialClose;
    port.clFlushPort = clFlushPort;
    port.clGetNumBytesAvail = clGetNumBytesAvail;
    port.clGetSupportedBaudRates = clGetSupportedBaudRates;
    port.clSetBaudRate = clSetBaudRate;
    port.clGetErrorText = clGetErrorText;
    port.clGetManufacturerInfo = clGetManufacturerInfo;
    port.clGetNumSerialPorts = clGetNumSerialPorts;
    port.clGetSerialPortIdentifier = clGetSerialPortIdentifier;
    initStatus = clSerialInit(index, &ref);
}

SimTestPort::~SimTestPort()
{
    // An open can succeed with a null reference (fault null_reference), which leaves nothing to
    // close.
    if (ref != nullptr)
        clSerialClose(ref);
}
