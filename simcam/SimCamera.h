// One simulated camera of the family: its 256 registers, its EEPROM with the information
// block, the commands started through register 116, the bias DAC line on register 8, the row
// list of registers 104 to 106, and a log of what it received. It answers through the replies
// it queues; the port delivers them (or distorts them, when told to).
#pragma once

#include "SimConfig.h"
#include "SimDacLine.h"
#include "SimFrameDecoder.h"
#include "SimTrace.h"
#include "clsersim.h"

#include <cstdint>
#include <vector>

class SimCamera : public SimFrameSink {
public:
    static constexpr size_t kMaxRegisterWrites = 1000000;
    static constexpr size_t kMaxCommands = 100000;
    static constexpr size_t kMaxStream = 70000; // a length word, 65532 bytes and spare
    static constexpr size_t kMaxRows = 4096;

    SimCamera(uint32_t portIndex, const SimCameraConfig& config, SimTrace& trace);

    // Back to the configured state; logs and counters cleared.
    void Reset();

    // The camera now sits on another port (its trace lines name that port).
    void MoveTo(uint32_t portIndex) { index_ = portIndex; }
    uint32_t Number() const { return config_.cameraNumber; }

    // The replies queued since the last call, one entry per answer.
    std::vector<std::vector<uint8_t>> TakeReplies();

    void OnRegisterRead(uint8_t reg) override;
    void OnRegisterWrite(uint8_t reg, uint8_t value) override;
    void OnBlockStart() override;
    void OnBlockByte(uint8_t value) override;
    void OnBadCharacter(uint8_t character) override;

    uint32_t faults = 0;    // SIM_FAULT_WRONG_SIGNATURE and SIM_FAULT_BUSY_FOREVER act here
    uint32_t busyPolls = 0; // polls reporting busy after commands 2 and 6
    uint8_t statusBits = 0; // bits 0..6 of status reads
    uint8_t registers[256] = {};
    uint8_t eeprom[512] = {};
    SimDacLine dac;
    std::vector<uint16_t> rows;
    std::vector<SimRegisterWrite> registerWrites;
    std::vector<SimCommand> commands;
    std::vector<uint8_t> lastBlock; // data of the last command 2
    uint32_t setupWord = 0;         // parameter of the last command 8
    SimCounters counters = {};

private:
    void RunCommand(uint8_t code);
    uint32_t StreamWord(size_t index) const;

    uint32_t index_;
    SimCameraConfig config_;
    SimTrace& trace_;
    std::vector<uint8_t> stream_; // block data since the last command
    uint32_t busyRemaining_ = 0;
    bool busyForever_ = false;
    uint8_t pendingRowLow_ = 0;
    std::vector<std::vector<uint8_t>> replies_;
};
