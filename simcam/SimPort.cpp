#include "SimPort.h"

#include "clsersim.h"

SimPort::SimPort(uint32_t index, const SimCameraConfig& config, SimTrace& trace)
    : index_(index), config_(config), trace_(trace)
{
    if (config_.present) {
        camera_.reset(new SimCamera(index, config_, trace_));
        decoder_.reset(new SimFrameDecoder(*camera_));
    }
    Reset();
}

void SimPort::Reset()
{
    faults = config_.faults;
    baudRate = CL_BAUDRATE_9600;
    baudRates = config_.baudRates;
    flushes = 0;
    received_.clear();
    if (camera_) {
        camera_->Reset();
        decoder_->Reset();
    }
}

CLINT32 SimPort::Write(const uint8_t* chars, CLUINT32* size)
{
    if ((faults & SIM_FAULT_WRITE_TIMEOUT) != 0) {
        trace_.Line("port %u: write of %u characters times out (fault)", index_, *size);
        *size = 0;
        return CL_ERR_TIMEOUT;
    }
    trace_.Bytes(("port " + std::to_string(index_) + " >").c_str(), chars, *size);
    if (!camera_)
        return CL_ERR_NO_ERR;
    camera_->faults = faults;
    decoder_->Feed(chars, *size);
    for (std::vector<uint8_t>& reply : camera_->TakeReplies())
        Deliver(std::move(reply));
    return CL_ERR_NO_ERR;
}

void SimPort::Deliver(std::vector<uint8_t> reply)
{
    // The trace says what reaches the line; the camera's own line says what it meant to send.
    if ((faults & SIM_FAULT_NO_ANSWER) != 0) {
        trace_.Line("port %u: sends nothing: the answer of %u bytes is dropped (fault no_answer)", index_,
                    static_cast<unsigned>(reply.size()));
        return;
    }
    if ((faults & SIM_FAULT_SHORT_ANSWER) != 0) {
        trace_.Line("port %u: sends %u of the answer's %u bytes (fault short_answer)", index_,
                    static_cast<unsigned>(reply.size() / 2), static_cast<unsigned>(reply.size()));
        reply.resize(reply.size() / 2);
    }
    if ((faults & SIM_FAULT_GARBAGE_ANSWER) != 0) {
        for (uint8_t& b : reply) {
            noise_ ^= noise_ << 13;
            noise_ ^= noise_ >> 17;
            noise_ ^= noise_ << 5;
            b = static_cast<uint8_t>(noise_);
        }
    }
    if ((faults & SIM_FAULT_LONG_ANSWER) != 0)
        reply.insert(reply.end(), 16, 0x5A);
    received_.insert(received_.end(), reply.begin(), reply.end());
}

CLINT32 SimPort::Read(uint8_t* buffer, CLUINT32* size)
{
    if ((faults & SIM_FAULT_READ_TIMEOUT) != 0) {
        trace_.Line("port %u: read of %u bytes times out (fault)", index_, *size);
        *size = 0;
        return CL_ERR_TIMEOUT;
    }
    // A read that cannot be served whole hands out what has arrived and reports the time-out,
    // as a grabber does when the camera stops sending.
    CLUINT32 wanted = *size;
    CLUINT32 count = received_.size() < wanted ? static_cast<CLUINT32>(received_.size()) : wanted;
    for (CLUINT32 i = 0; i < count; ++i) {
        buffer[i] = received_.front();
        received_.pop_front();
    }
    *size = count;
    std::string label = "port " + std::to_string(index_) + " <";
    trace_.Bytes(label.c_str(), buffer, count, 16);
    if (count < wanted) {
        trace_.Line("port %u: read of %u bytes times out after %u", index_, wanted, count);
        return CL_ERR_TIMEOUT;
    }
    return CL_ERR_NO_ERR;
}

CLINT32 SimPort::Flush()
{
    ++flushes;
    if (camera_)
        camera_->counters.flushes++;
    if (!received_.empty())
        trace_.Line("port %u: flush discards %u bytes", index_,
                    static_cast<unsigned>(received_.size()));
    received_.clear();
    return CL_ERR_NO_ERR;
}

CLINT32 SimPort::BytesAvailable(CLUINT32* count) const
{
    *count = static_cast<CLUINT32>(received_.size());
    return CL_ERR_NO_ERR;
}

CLINT32 SimPort::SupportedBaudRates(CLUINT32* rates) const
{
    *rates = baudRates;
    return CL_ERR_NO_ERR;
}

CLINT32 SimPort::SetBaudRate(CLUINT32 rate)
{
    // One rate at a time, and one the port supports.
    if (rate == 0 || (rate & (rate - 1)) != 0 || (rate & baudRates) == 0) {
        trace_.Line("port %u: baud rate code %u refused", index_, rate);
        return CL_ERR_BAUD_RATE_NOT_SUPPORTED;
    }
    baudRate = rate;
    trace_.Line("port %u: baud rate code %u", index_, rate);
    return CL_ERR_NO_ERR;
}
