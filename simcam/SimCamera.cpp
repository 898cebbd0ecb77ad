/*
 * Plays the camera's end of a serial line. The frame callbacks store register values, collect
 * block bytes in stream_ and queue answers in replies_, which wait there until TakeReplies fetches
 * them. A write to the command register runs RunCommand, which reads its parameters from the bytes
 * collected so far and then empties the stream. A host must therefore send a command's block data
 * before the command itself. Loading a block or programming the EEPROM also starts the busy state
 * that later status reads report.
 */
#include "SimCamera.h"

#include "CameraRegisters.h"
#include "SimInfoBlock.h"

#include <algorithm>
#include <cstring>

// The configuration is copied, so Reset can return to it at any time. The trace is held by
// reference and must outlive the camera.
SimCamera::SimCamera(uint32_t portIndex, const SimCameraConfig& config, SimTrace& trace)
    : index_(portIndex), config_(config), trace_(trace)
{
    Reset();
}

void SimCamera::Reset()
{
    // faults, busyPolls and statusBits are public and may have been changed since the start; the
    // configured values replace them here.
    faults = config_.faults;
    busyPolls = config_.busyPolls;
    statusBits = config_.statusBits;
    std::memset(registers, 0, sizeof registers);
    registers[REG_VERSION] = config_.firmwareVersion;
    SimBuildInfoBlock(config_, eeprom);
    dac.Reset();
    rows.clear();
    registerWrites.clear();
    commands.clear();
    lastBlock.clear();
    setupWord = 0;
    counters = SimCounters();
    stream_.clear();
    busyRemaining_ = 0;
    busyForever_ = false;
    pendingRowLow_ = 0;
    replies_.clear();
}

std::vector<std::vector<uint8_t>> SimCamera::TakeReplies()
{
    std::vector<std::vector<uint8_t>> taken;
    // The swap leaves replies_ empty, so an answer is handed out once.
    taken.swap(replies_);
    return taken;
}

void SimCamera::OnRegisterRead(uint8_t reg)
{
    ++counters.registerReads;
    uint8_t value = registers[reg];
    // A status read is computed instead of taken from the register array. busy is decided before
    // the countdown, so with busyPolls = 2 the first two polls after a block load report busy and
    // the third does not.
    if (reg == REG_STATUS) {
        ++counters.statusPolls;
        bool busy = busyForever_ || busyRemaining_ > 0;
        if (busyRemaining_ > 0)
            --busyRemaining_;
        value = static_cast<uint8_t>((busy ? STATUS_BUSY : 0) | (statusBits & 0x7F));
    }
    trace_.Line("port %u: read register %u -> 0x%02X", index_, reg, value);
    replies_.push_back({value});
}

void SimCamera::OnRegisterWrite(uint8_t reg, uint8_t value)
{
    ++counters.registerWrites;
    // A full log drops the entry, but the write is still counted and still takes effect.
    if (registerWrites.size() < kMaxRegisterWrites)
        registerWrites.push_back({reg, value});
    // The DAC line toggles 800 times per bias load; its decoded words are traced instead.
    if (reg != REG_DAC_SERIAL)
        trace_.Line("port %u: write register %u = %u (0x%02X)", index_, reg, value, value);
    if (reg != REG_VERSION) // the firmware version is fixed in the camera
        registers[reg] = value;

    switch (reg) {
    case REG_DAC_SERIAL: {
        // Comparing the line's counters before and after the write shows whether this one write
        // completed a transfer or spoiled one.
        uint32_t latched = dac.transfers;
        uint32_t failed = dac.errors;
        dac.Write(value);
        counters.dacTransfers = dac.transfers;
        counters.dacErrors = dac.errors;
        if (dac.transfers != latched) {
            int i = dac.lastChannel;
            trace_.Line("port %u: bias DAC channel %d latched 0x%08X (codes %u, %u)", index_, i + 1, dac.words[i],
                        dac.codes[i], dac.codes[i + 8]);
        } else if (dac.errors != failed) {
            trace_.Line("port %u: bias DAC transfer ended after a wrong bit count or address", index_);
        }
        break;
    }
    case REG_ROW_LIST_START:
        if (value == 1)
            rows.clear();
        break;
    case REG_ROW_LIST_LOW: pendingRowLow_ = value; break;
    // The high byte completes an entry: low 0x34 followed by high 0x12 appends 0x1234. The low
    // byte stays pending, so another high byte would combine with it again.
    case REG_ROW_LIST_HIGH:
        if (rows.size() < kMaxRows)
            rows.push_back(static_cast<uint16_t>(value << 8 | pendingRowLow_));
        break;
    case REG_COMMAND: RunCommand(value); break;
    default: break;
    }
}

void SimCamera::OnBlockStart()
{
    ++counters.blockFrames;
    trace_.Line("port %u: block frame", index_);
}

void SimCamera::OnBlockByte(uint8_t value)
{
    // The counter includes bytes that a full stream_ drops.
    ++counters.blockBytes;
    if (stream_.size() < kMaxStream)
        stream_.push_back(value);
}

void SimCamera::OnBadCharacter(uint8_t character)
{
    ++counters.badCharacters;
    trace_.Line("port %u: character 0x%02X fits no frame", index_, character);
}

// Reads the index-th 32-bit word, lowest byte first: 10 02 00 00 (hex) gives 0x210, or 528. An
// incomplete word gives 0, so a caller that must tell it from a real 0 checks the stream's size.
uint32_t SimCamera::StreamWord(size_t index) const
{
    size_t at = 4 * index;
    if (stream_.size() < at + 4)
        return 0;
    return static_cast<uint32_t>(stream_[at]) | static_cast<uint32_t>(stream_[at + 1]) << 8 |
           static_cast<uint32_t>(stream_[at + 2]) << 16 | static_cast<uint32_t>(stream_[at + 3]) << 24;
}

void SimCamera::RunCommand(uint8_t code)
{
    ++counters.commands;
    // The record is made before the command acts, so it holds the upload flag as the host set it.
    // Codes without a case below are recorded too.
    SimCommand command = {};
    command.code = code;
    command.uploadFlag = registers[REG_UPLOAD_FLAG];
    command.streamedBytes = static_cast<uint32_t>(stream_.size());
    command.word0 = StreamWord(0);
    command.word1 = StreamWord(1);
    if (commands.size() < kMaxCommands)
        commands.push_back(command);
    trace_.Line("port %u: command %u after %u streamed bytes (words %u, %u), upload flag %u", index_, code,
                command.streamedBytes, command.word0, command.word1, command.uploadFlag);

    switch (code) {
    case CMD_READ_INFO: {
        // The two words give the EEPROM offset and the byte count to send.
        if (stream_.size() < 8) {
            trace_.Line("port %u: command 7 without its two words: nothing sent", index_);
            break;
        }
        // Both words are clamped to the 512 bytes: offset 500 with count 100 sends 12 bytes, and
        // offset 600 becomes 512 and queues an empty reply.
        uint32_t offset = std::min<uint32_t>(command.word0, 512);
        uint32_t count = std::min<uint32_t>(command.word1, 512 - offset);
        std::vector<uint8_t> reply(eeprom + offset, eeprom + offset + count);
        // Only the reply is altered, and only when it covers EEPROM byte 5; a read from offset 2
        // has that byte at index 3.
        if ((faults & SIM_FAULT_WRONG_SIGNATURE) != 0 && offset <= 5 && offset + count > 5)
            reply[5 - offset] = 'X';
        // Whether the bytes reach the line is the port's business (its faults): it traces that.
        trace_.Line("port %u: answers with %u bytes of its information block", index_, count);
        replies_.push_back(reply);
        break;
    }
    case CMD_LOAD_BLOCK: {
        // The length word, then the block's bytes.
        size_t available = stream_.size() >= 4 ? stream_.size() - 4 : 0;
        size_t count = std::min<size_t>(command.word0, available);
        // With fewer than four bytes, available is 0 and this is the end of the stream, so
        // lastBlock becomes empty.
        auto first = stream_.begin() + static_cast<std::ptrdiff_t>(stream_.size() - available);
        lastBlock.assign(first, first + static_cast<std::ptrdiff_t>(count));
        if (count != command.word0)
            trace_.Line("port %u: block announced %u bytes, received %u", index_, command.word0,
                        static_cast<unsigned>(count));
        busyRemaining_ = busyPolls;
        busyForever_ = (faults & SIM_FAULT_BUSY_FOREVER) != 0;
        break;
    }
    case CMD_WRITE_EEPROM: {
        uint32_t offset = std::min<uint32_t>(command.word0, 512);
        size_t available = stream_.size() >= 8 ? stream_.size() - 8 : 0;
        // The smallest of the announced, received and fitting counts wins: 16 bytes for offset 508
        // program only 4.
        size_t count = std::min<size_t>({command.word1, available, static_cast<size_t>(512 - offset)});
        if (count > 0)
            std::memcpy(eeprom + offset, stream_.data() + 8, count);
        trace_.Line("port %u: programs %u bytes of its EEPROM at offset %u", index_, static_cast<unsigned>(count),
                    offset);
        busyRemaining_ = busyPolls;
        // The fault is sampled here, so changing it later has no effect on the busy state until
        // the next load, programming or Reset.
        busyForever_ = (faults & SIM_FAULT_BUSY_FOREVER) != 0;
        break;
    }
    case CMD_SENSOR_SETUP_WORD: setupWord = command.word0; break;
    default: break;
    }
    // The upload flag belongs to the one command it announces.
    if (code == CMD_LOAD_BLOCK || code == CMD_WRITE_EEPROM)
        registers[REG_UPLOAD_FLAG] = 0;
    // Runs for unknown codes and refused reads as well, so leftover bytes cannot become the next
    // command's parameters.
    stream_.clear();
}
