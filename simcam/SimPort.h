// One port of the simulated grabber: the serial line with its receive buffer and line faults,
// and the camera on it (none on an empty port, where every read times out). With wire timing
// the line takes its time: writes last as long as their characters, replies become readable
// byte by byte (or piece by piece) and reads wait for them up to their time-out.
#pragma once

#include "ClSerialApi.h"
#include "SimCamera.h"
#include "SimClock.h"
#include "SimConfig.h"
#include "SimFrameDecoder.h"
#include "SimTrace.h"
#include "clsersim.h"

#include <cstdint>
#include <deque>
#include <memory>

class SimPort {
public:
    SimPort(uint32_t index, const SimCameraConfig& config, SimTrace& trace,
            const SimWireTiming& timing = SimWireTiming(), SimClock& clock = SimSteadyClock());

    // The serial API on this port; the grabber has checked the reference and pointers. The
    // time-outs act only with wire timing; the instant line has nothing to wait for.
    CLINT32 Write(const uint8_t* chars, CLUINT32* size, CLUINT32 timeoutMs);
    CLINT32 Read(uint8_t* buffer, CLUINT32* size, CLUINT32 timeoutMs);
    CLINT32 Flush();
    CLINT32 BytesAvailable(CLUINT32* count);
    CLINT32 SupportedBaudRates(CLUINT32* rates) const;
    CLINT32 SetBaudRate(CLUINT32 rate);

    void Reset();

    // The camera's connection (SIM_LINK_*); connecting a camera that was powered off powers it
    // up at its power-up state. Bytes on their way are lost when it stops answering.
    void SetLink(uint32_t link);
    uint32_t Link() const { return link_; }
    // The camera leaves the port with its state (the port is then empty), or arrives on it
    // connected; for a camera that moves to another port.
    std::unique_ptr<SimCamera> TakeCamera();
    void PutCamera(std::unique_ptr<SimCamera> camera);
    // Frames the camera received since the load, for a loss after a number of frames.
    uint64_t FramesSeen() const { return framesSeen_; }

    // Where the configured loss stands; the grabber moves it on.
    enum class LossStage { Waiting, Lost, Over };
    LossStage lossStage = LossStage::Waiting;
    uint64_t lostAtUs = 0;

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
    // A byte on its way to the host and the clock time from which a read can take it (0 on the
    // instant line).
    struct LineByte {
        uint8_t value;
        uint64_t readyUs;
    };

    void Deliver(std::vector<uint8_t> reply, uint64_t frameEndUs);
    // Bytes at the front of the receive buffer that are readable at `timeUs`.
    size_t ReadyBy(uint64_t timeUs) const;

    uint32_t index_;
    SimCameraConfig config_;
    SimTrace& trace_;
    std::unique_ptr<SimCamera> camera_;
    std::unique_ptr<SimFrameDecoder> decoder_;
    SimWireTiming timing_;
    SimClock& clock_;
    uint32_t link_ = SIM_LINK_CONNECTED;
    uint64_t framesSeen_ = 0;
    uint64_t lineFreeUs_ = 0;       // when the camera's last scheduled reply byte is through
    std::deque<LineByte> received_; // what the camera sent and the host has not read yet
    uint32_t noise_ = 0x2545F491u;  // state of the garbage generator, fixed for repeatable runs
};
