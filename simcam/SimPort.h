// One port of the simulated grabber: the serial line with its receive buffer and line faults,
// and the camera on it (none on an empty port, where every read times out).
#pragma once

#include "ClSerialApi.h"
#include "SimCamera.h"
#include "SimConfig.h"
#include "SimFrameDecoder.h"
#include "SimTrace.h"

#include <cstdint>
#include <deque>
#include <memory>

class SimPort {
public:
    SimPort(uint32_t index, const SimCameraConfig& config, SimTrace& trace);

    // The serial API on this port; the grabber has checked the reference and pointers.
    CLINT32 Write(const uint8_t* chars, CLUINT32* size);
    CLINT32 Read(uint8_t* buffer, CLUINT32* size);
    CLINT32 Flush();
    CLINT32 BytesAvailable(CLUINT32* count) const;
    CLINT32 SupportedBaudRates(CLUINT32* rates) const;
    CLINT32 SetBaudRate(CLUINT32 rate);

    void Reset();

    SimCamera* Camera() { return camera_.get(); }
    const SimCamera* Camera() const { return camera_.get(); }
    uint32_t Index() const { return index_; }
    const SimCameraConfig& Config() const { return config_; }

    uint32_t faults = 0; // SIM_FAULT_* bits; the camera's own share is copied to it
    uint32_t openCount = 0;
    uint32_t baudRate = CL_BAUDRATE_9600;
    uint32_t baudRates = 0; // supported mask
    uint32_t flushes = 0;

private:
    void Deliver(std::vector<uint8_t> reply);

    uint32_t index_;
    SimCameraConfig config_;
    SimTrace& trace_;
    std::unique_ptr<SimCamera> camera_;
    std::unique_ptr<SimFrameDecoder> decoder_;
    std::deque<uint8_t> received_; // what the camera sent and the host has not read yet
    uint32_t noise_ = 0x2545F491u; // state of the garbage generator, fixed for repeatable runs
};
