#include "SimGrabber.h"

#include "clsersim.h"

#include <cstring>

SimGrabber::SimGrabber(const SimDeviceConfig& config, const std::string& configMessage, SimClock& clock)
    : config_(config), configMessage_(configMessage), clock_(clock), loadedUs_(clock.NowMicroseconds())
{
    if (!config_.tracePath.empty() && !trace_.Open(config_.tracePath) && configMessage_.empty())
        configMessage_ = "the trace file " + config_.tracePath + " cannot be created";
    // The trace is appended to by every load; each one starts with this line.
    trace_.Line("--- loaded: the simulated cameras start afresh from the configuration file");
    if (!configMessage_.empty())
        trace_.Line("configuration: %s", configMessage_.c_str());
    trace_.Line("grabber \"%s\", version %u, %u ports", config_.manufacturer.c_str(), config_.version,
                static_cast<unsigned>(config_.ports.size()));
    if (config_.timing.enabled)
        trace_.Line("wire timing: 10 bits per character at the port's baud rate, reply latency %u ms, "
                    "pieces of %u bytes with %u ms between them (0: byte by byte)",
                    config_.timing.latencyMs, config_.timing.chunkBytes, config_.timing.chunkGapMs);
    for (uint32_t i = 0; i < config_.ports.size(); ++i) {
        const SimCameraConfig& c = config_.ports[i];
        if (c.present)
            trace_.Line("port %u: camera %u, sensor type %u, hardware revision %u, firmware %u", i, c.cameraNumber,
                        c.sensorType, c.hardwareRevision, c.firmwareVersion);
        else
            trace_.Line("port %u: empty", i);
        ports_.emplace_back(new SimPort(i, c, trace_, config_.timing, clock));
    }
}

SimPort* SimGrabber::Port(uint32_t index)
{
    return index < ports_.size() ? ports_[index].get() : nullptr;
}

bool SimGrabber::MoveCamera(uint32_t from, uint32_t to)
{
    SimPort* source = Port(from);
    SimPort* target = Port(to);
    if (source == nullptr || target == nullptr || from == to || source->Camera() == nullptr ||
        target->Camera() != nullptr)
        return false;
    // A camera that was powered off is powered up by the move, as plugging it in does.
    source->SetLink(source->Link() == SIM_LINK_POWER_OFF ? SIM_LINK_CONNECTED : SIM_LINK_UNPLUGGED);
    trace_.Line("port %u: camera leaves for port %u", from, to);
    target->PutCamera(source->TakeCamera());
    return true;
}

void SimGrabber::AdvanceLosses(bool beforeWrite)
{
    const uint64_t nowUs = clock_.NowMicroseconds();
    for (uint32_t i = 0; i < ports_.size(); ++i) {
        SimPort& port = *ports_[i];
        const SimCameraConfig& c = port.Config();
        if (c.lossLink == SIM_LINK_CONNECTED || port.Camera() == nullptr)
            continue;
        if (port.lossStage == SimPort::LossStage::Waiting) {
            // The camera answers its frames up to the count; the next frame meets it gone.
            const bool due = c.lossByFrames ? beforeWrite && port.FramesSeen() >= c.lossAfterFrames
                                            : nowUs - loadedUs_ >= uint64_t{c.lossAtMs} * 1000;
            if (!due)
                continue;
            trace_.Line("port %u: the configured loss starts", i);
            port.SetLink(c.lossLink);
            port.lossStage = SimPort::LossStage::Lost;
            port.lostAtUs = nowUs;
        } else if (port.lossStage == SimPort::LossStage::Lost && c.lossForMs > 0 &&
                   nowUs - port.lostAtUs >= uint64_t{c.lossForMs} * 1000) {
            // loss_for_ms 0 keeps the camera lost until the inspection API brings it back.
            trace_.Line("port %u: the configured loss ends", i);
            port.lossStage = SimPort::LossStage::Over;
            if (c.lossBackOnPort < 0 || !MoveCamera(i, static_cast<uint32_t>(c.lossBackOnPort)))
                port.SetLink(SIM_LINK_CONNECTED);
        }
    }
}

SimPort* SimGrabber::OpenPort(hSerRef ref)
{
    // The reference is the port object itself; anything else is refused, never dereferenced.
    for (const std::unique_ptr<SimPort>& port : ports_)
        if (port.get() == ref && port->openCount > 0)
            return port.get();
    return nullptr;
}

CLINT32 SimGrabber::SerialInit(CLUINT32 index, hSerRef* ref)
{
    if (ref == nullptr)
        return CL_ERR_INVALID_REFERENCE;
    SimPort* port = Port(index);
    if (port == nullptr) {
        trace_.Line("clSerialInit(%u): no such port", index);
        return CL_ERR_INVALID_INDEX;
    }
    if ((port->faults & SIM_FAULT_INIT_FAILS) != 0) {
        trace_.Line("clSerialInit(%u): refused (fault)", index);
        return CL_ERR_PORT_IN_USE;
    }
    if ((port->faults & SIM_FAULT_NULL_REFERENCE) != 0) {
        trace_.Line("clSerialInit(%u): succeeds with a null reference (fault)", index);
        *ref = nullptr;
        return CL_ERR_NO_ERR;
    }
    ++port->openCount;
    *ref = port;
    trace_.Line("clSerialInit(%u): open", index);
    return CL_ERR_NO_ERR;
}

CLINT32 SimGrabber::SerialRead(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeoutMs)
{
    AdvanceLosses();
    SimPort* port = OpenPort(ref);
    if (port == nullptr || buffer == nullptr || size == nullptr)
        return CL_ERR_INVALID_REFERENCE;
    return port->Read(reinterpret_cast<uint8_t*>(buffer), size, timeoutMs);
}

CLINT32 SimGrabber::SerialWrite(hSerRef ref, CLINT8* buffer, CLUINT32* size, CLUINT32 timeoutMs)
{
    AdvanceLosses(true);
    SimPort* port = OpenPort(ref);
    if (port == nullptr || buffer == nullptr || size == nullptr)
        return CL_ERR_INVALID_REFERENCE;
    return port->Write(reinterpret_cast<const uint8_t*>(buffer), size, timeoutMs);
}

void SimGrabber::SerialClose(hSerRef ref)
{
    SimPort* port = OpenPort(ref);
    if (port == nullptr)
        return;
    --port->openCount;
    trace_.Line("clSerialClose: port %u", port->Index());
    if (!config_.stateDumpPath.empty() && !WriteStateDump(config_.stateDumpPath))
        trace_.Line("the state dump %s cannot be written", config_.stateDumpPath.c_str());
}

CLINT32 SimGrabber::FlushPort(hSerRef ref)
{
    AdvanceLosses();
    SimPort* port = OpenPort(ref);
    return port != nullptr ? port->Flush() : CL_ERR_INVALID_REFERENCE;
}

CLINT32 SimGrabber::GetNumBytesAvail(hSerRef ref, CLUINT32* count)
{
    AdvanceLosses();
    SimPort* port = OpenPort(ref);
    if (port == nullptr || count == nullptr)
        return CL_ERR_INVALID_REFERENCE;
    return port->BytesAvailable(count);
}

CLINT32 SimGrabber::GetSupportedBaudRates(hSerRef ref, CLUINT32* rates)
{
    SimPort* port = OpenPort(ref);
    if (port == nullptr || rates == nullptr)
        return CL_ERR_INVALID_REFERENCE;
    return port->SupportedBaudRates(rates);
}

CLINT32 SimGrabber::SetBaudRate(hSerRef ref, CLUINT32 rate)
{
    SimPort* port = OpenPort(ref);
    return port != nullptr ? port->SetBaudRate(rate) : CL_ERR_INVALID_REFERENCE;
}

namespace {

// Copies text with its terminator when the buffer holds it; reports the size needed either way.
CLINT32 SimCopyText(const std::string& text, CLINT8* buffer, CLUINT32* size)
{
    if (size == nullptr)
        return CL_ERR_BUFFER_TOO_SMALL;
    CLUINT32 needed = static_cast<CLUINT32>(text.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return CL_ERR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.c_str(), needed);
    *size = needed;
    return CL_ERR_NO_ERR;
}

} // namespace

CLINT32 SimGrabber::GetManufacturerInfo(CLINT8* name, CLUINT32* size, CLUINT32* version)
{
    if (version == nullptr)
        return CL_ERR_BUFFER_TOO_SMALL;
    *version = config_.version;
    return SimCopyText(config_.manufacturer, name, size);
}

CLINT32 SimGrabber::GetNumPorts(CLUINT32* count)
{
    if (count == nullptr)
        return CL_ERR_BUFFER_TOO_SMALL;
    *count = PortCount();
    return CL_ERR_NO_ERR;
}

CLINT32 SimGrabber::GetPortIdentifier(CLUINT32 index, CLINT8* id, CLUINT32* size)
{
    SimPort* port = Port(index);
    if (port == nullptr)
        return CL_ERR_INVALID_INDEX;
    return SimCopyText(port->Config().portIdentifier, id, size);
}

CLINT32 SimGrabber::GetErrorText(CLINT32 code, CLINT8* text, CLUINT32* size)
{
    struct ErrorText {
        CLINT32 code;
        const char* text;
    };
    static const ErrorText kTexts[] = {
        {CL_ERR_NO_ERR, "No error"},
        {CL_ERR_BUFFER_TOO_SMALL, "The buffer is too small"},
        {CL_ERR_MANU_DOES_NOT_EXIST, "The manufacturer does not exist"},
        {CL_ERR_PORT_IN_USE, "The port is in use"},
        {CL_ERR_TIMEOUT, "The operation timed out"},
        {CL_ERR_INVALID_INDEX, "The port index is not valid"},
        {CL_ERR_INVALID_REFERENCE, "The serial reference is not valid"},
        {CL_ERR_ERROR_NOT_FOUND, "The error code is not known"},
        {CL_ERR_BAUD_RATE_NOT_SUPPORTED, "The baud rate is not supported"},
        {CL_ERR_OUT_OF_MEMORY, "Out of memory"},
        {CL_ERR_UNABLE_TO_LOAD_DLL, "The DLL could not be loaded"},
        {CL_ERR_FUNCTION_NOT_FOUND, "The function does not exist"},
    };
    for (const ErrorText& entry : kTexts)
        if (entry.code == code)
            return SimCopyText(entry.text, text, size);
    return CL_ERR_ERROR_NOT_FOUND;
}

bool SimGrabber::WriteStateDump(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    WriteStateDump(file);
    return std::fclose(file) == 0;
}

void SimGrabber::WriteStateDump(FILE* file) const
{
    std::fprintf(file, "grabber \"%s\", %u ports\n", config_.manufacturer.c_str(),
                 static_cast<unsigned>(ports_.size()));
    for (const std::unique_ptr<SimPort>& port : ports_) {
        const SimCamera* camera = port->Camera();
        std::fprintf(file, "\n[port %u] %s, open %u, baud rate code %u, faults 0x%04X\n", port->Index(),
                     camera != nullptr ? "camera" : "empty", port->openCount, port->baudRate, port->faults);
        if (camera == nullptr)
            continue;
        if (port->Link() != SIM_LINK_CONNECTED)
            std::fprintf(file, "link: %s\n", port->Link() == SIM_LINK_POWER_OFF ? "powered off" : "unplugged");
        std::fprintf(file, "registers:\n");
        for (int row = 0; row < 256; row += 16)
            std::fprintf(file, "  %3d: %s\n", row, SimHex(camera->registers + row, 16, 16).c_str());
        std::fprintf(file, "bias DAC words (channel 1..8):");
        for (uint32_t word : camera->dac.words)
            std::fprintf(file, " %08X", word);
        std::fprintf(file, "\nbias DAC codes (rows 0..15):");
        for (uint16_t code : camera->dac.codes)
            std::fprintf(file, " %u", code);
        std::fprintf(file, "\nsensor set-up word: %u\nrow list (%u rows):", camera->setupWord,
                     static_cast<unsigned>(camera->rows.size()));
        for (uint16_t row : camera->rows)
            std::fprintf(file, " %u", row);
        std::fprintf(file, "\nEEPROM:\n");
        for (int offset = 0; offset < 512; offset += 16)
            std::fprintf(file, "  %03X: %s\n", offset, SimHex(camera->eeprom + offset, 16, 16).c_str());
        const SimCounters& c = camera->counters;
        std::fprintf(file,
                     "received: %u register reads, %u register writes, %u block frames (%u bytes), %u commands, "
                     "%u DAC transfers (%u bad), %u bad characters, %u status polls, %u flushes\n",
                     c.registerReads, c.registerWrites, c.blockFrames, c.blockBytes, c.commands, c.dacTransfers,
                     c.dacErrors, c.badCharacters, c.statusPolls, c.flushes);
    }
}
