// The simulated frame grabber: its ports and the standard serial API over them, with the
// argument checks a serial DLL makes. The DLL's exports forward here one to one, so the whole
// behaviour is exercised natively as well.
#pragma once

#include "ClSerialApi.h"
#include "SimConfig.h"
#include "SimPort.h"
#include "SimTrace.h"

#include <memory>
#include <string>
#include <vector>

class SimGrabber {
public:
    // `configMessage` is the parser's complaint about the configuration file, if any; it is
    // written to the trace first. `clock` times the line when the configuration switches wire
    // timing on (a test passes one that records the waits).
    SimGrabber(const SimDeviceConfig& config, const std::string& configMessage, SimClock& clock = SimSteadyClock());

    CLINT32 SerialInit(CLUINT32 index, hSerRef* ref);
    CLINT32 SerialRead(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeoutMs);
    CLINT32 SerialWrite(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeoutMs);
    void SerialClose(hSerRef ref);
    CLINT32 FlushPort(hSerRef ref);
    CLINT32 GetNumBytesAvail(hSerRef ref, CLUINT32* count);
    CLINT32 GetSupportedBaudRates(hSerRef ref, CLUINT32* rates);
    CLINT32 SetBaudRate(hSerRef ref, CLUINT32 rate);
    CLINT32 GetManufacturerInfo(CLINT8* name, CLUINT32* size, CLUINT32* version);
    CLINT32 GetNumPorts(CLUINT32* count);
    CLINT32 GetPortIdentifier(CLUINT32 index, CLINT8* id, CLUINT32* size);
    static CLINT32 GetErrorText(CLINT32 code, CLINT8* text, CLUINT32* size);

    // Inspection: the port by number, null when there is none.
    SimPort* Port(uint32_t index);
    uint32_t PortCount() const { return static_cast<uint32_t>(ports_.size()); }
    // Moves a camera with its state to an empty port (false when `to` is not one).
    bool MoveCamera(uint32_t from, uint32_t to);
    // True when the cameras are to outlive the host's unloads of the library.
    bool KeepLoaded() const { return config_.keepLoaded; }
    const std::string& ConfigMessage() const { return configMessage_; }
    // Writes registers, DAC words, EEPROM and row list of every camera; false on a file error.
    bool WriteStateDump(const std::string& path) const;
    void WriteStateDump(FILE* file) const;

private:
    SimPort* OpenPort(hSerRef ref);
    // Starts and ends the losses the configuration schedules, as the line's time and frames say;
    // a loss after a number of frames starts only before a write.
    void AdvanceLosses(bool beforeWrite = false);

    SimDeviceConfig config_;
    std::string configMessage_;
    SimTrace trace_;
    std::vector<std::unique_ptr<SimPort>> ports_;
    SimClock& clock_;
    uint64_t loadedUs_ = 0;
};
