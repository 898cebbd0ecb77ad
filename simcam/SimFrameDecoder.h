// The camera's receiver: turns the characters of the serial line back into frames. A byte
// travels as a low character (bits 5-7 clear) and a high character whose bits 7-5 say what the
// byte is; a register write is an address pair followed by a data pair, and the address pair of
// register 240 opens a block whose data pairs follow until the next address pair.
#pragma once

#include <cstdint>

class SimFrameSink {
public:
    virtual ~SimFrameSink() = default;
    virtual void OnRegisterRead(uint8_t reg) = 0;
    virtual void OnRegisterWrite(uint8_t reg, uint8_t value) = 0;
    virtual void OnBlockStart() = 0;
    virtual void OnBlockByte(uint8_t value) = 0;
    // A character that fits no frame at this point; the receiver resynchronises on it.
    virtual void OnBadCharacter(uint8_t character) = 0;
};

class SimFrameDecoder {
public:
    explicit SimFrameDecoder(SimFrameSink& sink) : sink_(sink) {}
    void Feed(const uint8_t* chars, uint32_t count);
    void Reset();

private:
    void OnPair(uint8_t tagClass, uint8_t byte);

    SimFrameSink& sink_;
    bool haveLow_ = false;
    uint8_t low_ = 0;
    enum class Mode { Idle, AwaitValue, Block } mode_ = Mode::Idle;
    uint8_t pendingReg_ = 0;
};
