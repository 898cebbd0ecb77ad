#include "SimPort.h"

#include "clsersim.h"

SimPort::SimPort(uint32_t index, const SimCameraConfig& config, SimTrace& trace, const SimWireTiming& timing,
                 SimClock& clock)
    : index_(index), config_(config), trace_(trace), timing_(timing), clock_(clock)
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
    lineFreeUs_ = 0;
    link_ = SIM_LINK_CONNECTED;
    framesSeen_ = 0;
    lossStage = LossStage::Waiting;
    lostAtUs = 0;
    if (camera_) {
        camera_->Reset();
        decoder_->Reset();
    }
}

namespace {

const char* SimLinkText(uint32_t link)
{
    return link == SIM_LINK_POWER_OFF ? "powered off" : link == SIM_LINK_UNPLUGGED ? "unplugged" : "connected";
}

uint64_t SimFrames(const SimCounters& c)
{
    return uint64_t{c.registerReads} + c.registerWrites + c.blockFrames;
}

} // namespace

void SimPort::SetLink(uint32_t link)
{
    if (link == link_)
        return;
    const bool powersUp = link_ == SIM_LINK_POWER_OFF && link != SIM_LINK_POWER_OFF;
    trace_.Line("port %u: camera %s", index_, SimLinkText(link));
    link_ = link;
    if (link != SIM_LINK_CONNECTED) {
        // What was on its way, and a frame half received, never arrive.
        received_.clear();
        lineFreeUs_ = 0;
        if (decoder_)
            decoder_->Reset();
    }
    if (powersUp && camera_) {
        camera_->Reset();
        trace_.Line("port %u: camera powered up at its power-up state", index_);
    }
}

std::unique_ptr<SimCamera> SimPort::TakeCamera()
{
    SetLink(SIM_LINK_UNPLUGGED);
    decoder_.reset();
    link_ = SIM_LINK_CONNECTED;
    return std::move(camera_);
}

void SimPort::PutCamera(std::unique_ptr<SimCamera> camera)
{
    camera_ = std::move(camera);
    camera_->MoveTo(index_);
    decoder_.reset(new SimFrameDecoder(*camera_));
    link_ = SIM_LINK_CONNECTED;
    received_.clear();
    lineFreeUs_ = 0;
    trace_.Line("port %u: camera %u plugged in", index_, camera_->Number());
}

CLINT32 SimPort::Write(const uint8_t* chars, CLUINT32* size, CLUINT32 timeoutMs)
{
    if ((faults & SIM_FAULT_WRITE_TIMEOUT) != 0) {
        trace_.Line("port %u: write of %u characters times out (fault)", index_, *size);
        *size = 0;
        return CL_ERR_TIMEOUT;
    }
    // With wire timing the write lasts as long as its characters take on the line; what does
    // not fit in its time-out is not sent, and the camera sees only the characters before it.
    CLUINT32 sent = *size;
    uint64_t frameEndUs = 0;
    if (timing_.enabled) {
        const uint64_t character = SimCharacterMicroseconds(baudRate);
        const uint64_t startUs = clock_.NowMicroseconds();
        const uint64_t fits = uint64_t{timeoutMs} * 1000 / character;
        if (fits < sent)
            sent = static_cast<CLUINT32>(fits);
        frameEndUs = startUs + sent * character;
        clock_.SleepUntil(frameEndUs);
    }
    trace_.Bytes(("port " + std::to_string(index_) + " >").c_str(), chars, sent);
    CLINT32 status = CL_ERR_NO_ERR;
    if (sent < *size) {
        trace_.Line("port %u: write of %u characters times out after %u (%u ms)", index_, *size, sent, timeoutMs);
        *size = sent;
        status = CL_ERR_TIMEOUT;
    }
    if (!camera_)
        return status;
    if (link_ != SIM_LINK_CONNECTED) {
        trace_.Line("port %u: the frame reaches no camera (camera %s)", index_, SimLinkText(link_));
        return status;
    }
    camera_->faults = faults;
    const uint64_t framesBefore = SimFrames(camera_->counters);
    decoder_->Feed(chars, sent);
    framesSeen_ += SimFrames(camera_->counters) - framesBefore;
    for (std::vector<uint8_t>& reply : camera_->TakeReplies())
        Deliver(std::move(reply), frameEndUs);
    return status;
}

void SimPort::Deliver(std::vector<uint8_t> reply, uint64_t frameEndUs)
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
    std::vector<uint64_t> readyUs(reply.size(), 0);
    if (timing_.enabled && !reply.empty()) {
        // The camera answers once the frame is through and its latency has passed, and not
        // before its previous reply has left the line.
        uint64_t startUs = frameEndUs + uint64_t{timing_.latencyMs} * 1000;
        if (startUs < lineFreeUs_)
            startUs = lineFreeUs_;
        lineFreeUs_ = SimScheduleReply(timing_, baudRate, startUs, static_cast<uint32_t>(reply.size()), readyUs.data());
    }
    for (size_t i = 0; i < reply.size(); ++i)
        received_.push_back(LineByte{reply[i], readyUs[i]});
}

size_t SimPort::ReadyBy(uint64_t timeUs) const
{
    size_t count = 0;
    while (count < received_.size() && received_[count].readyUs <= timeUs)
        ++count;
    return count;
}

CLINT32 SimPort::Read(uint8_t* buffer, CLUINT32* size, CLUINT32 timeoutMs)
{
    if ((faults & SIM_FAULT_READ_TIMEOUT) != 0) {
        if (timing_.enabled)
            clock_.SleepUntil(clock_.NowMicroseconds() + uint64_t{timeoutMs} * 1000);
        trace_.Line("port %u: read of %u bytes times out (fault)", index_, *size);
        *size = 0;
        return CL_ERR_TIMEOUT;
    }
    // A read that cannot be served whole hands out what has arrived and reports the time-out,
    // as a grabber does when the camera stops sending. With wire timing it returns when its last
    // byte is readable, or at its time-out with what has arrived by then; the rest stays on its
    // way and a later read or flush meets it.
    CLUINT32 wanted = *size;
    size_t ready = received_.size();
    if (timing_.enabled) {
        const uint64_t nowUs = clock_.NowMicroseconds();
        const uint64_t deadlineUs = nowUs + uint64_t{timeoutMs} * 1000;
        ready = ReadyBy(deadlineUs);
        if (wanted == 0)
            clock_.SleepUntil(nowUs);
        else
            clock_.SleepUntil(ready >= wanted ? received_[wanted - 1].readyUs : deadlineUs);
    }
    CLUINT32 count = ready < wanted ? static_cast<CLUINT32>(ready) : wanted;
    for (CLUINT32 i = 0; i < count; ++i) {
        buffer[i] = received_.front().value;
        received_.pop_front();
    }
    *size = count;
    std::string label = "port " + std::to_string(index_) + " <";
    trace_.Bytes(label.c_str(), buffer, count, 16);
    if (count < wanted) {
        if (timing_.enabled)
            trace_.Line("port %u: read of %u bytes times out after %u (%u ms)", index_, wanted, count, timeoutMs);
        else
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
    // A flush empties the grabber's receive buffer; bytes still on the line arrive after it.
    size_t ready = timing_.enabled ? ReadyBy(clock_.NowMicroseconds()) : received_.size();
    if (ready > 0)
        trace_.Line("port %u: flush discards %u bytes", index_, static_cast<unsigned>(ready));
    received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(ready));
    return CL_ERR_NO_ERR;
}

CLINT32 SimPort::BytesAvailable(CLUINT32* count)
{
    size_t ready = timing_.enabled ? ReadyBy(clock_.NowMicroseconds()) : received_.size();
    *count = static_cast<CLUINT32>(ready);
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
