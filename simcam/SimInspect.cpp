// The inspection functions of clsersim.h over the grabber of this module.
#include "clsersim.h"

#include "SimInstance.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Runs an inspection step; an allocation failure inside becomes an error code, never an
// exception crossing the C boundary.
template <typename Step>
int32_t SimGuard(Step step)
{
    try {
        return step();
    } catch (...) {
        return SIM_ERROR_ARGUMENT;
    }
}

int32_t SimFindCamera(uint32_t port, SimCamera** camera)
{
    SimGrabber* grabber = SimCurrentGrabber();
    SimPort* p = grabber != nullptr ? grabber->Port(port) : nullptr;
    if (p == nullptr)
        return SIM_ERROR_PORT;
    *camera = p->Camera();
    return *camera != nullptr ? SIM_OK : SIM_ERROR_NO_CAMERA;
}

// Hands out a whole list: its length always, its items when the caller's room holds them all.
template <typename T>
int32_t CopyOut(const std::vector<T>& items, T* out, uint32_t capacity, uint32_t* count)
{
    if (count == nullptr || (out == nullptr && capacity > 0))
        return SIM_ERROR_ARGUMENT;
    uint32_t size = static_cast<uint32_t>(items.size());
    *count = size;
    if (capacity < size)
        return SIM_ERROR_SMALL;
    std::copy(items.begin(), items.end(), out);
    return SIM_OK;
}

} // namespace

int32_t SimGetPortCount(uint32_t* count)
{
    if (count == nullptr)
        return SIM_ERROR_ARGUMENT;
    SimGrabber* grabber = SimCurrentGrabber();
    if (grabber == nullptr)
        return SIM_ERROR_PORT;
    *count = grabber->PortCount();
    return SIM_OK;
}

int32_t SimReadRegister(uint32_t port, uint32_t reg, uint8_t* value)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (reg > 255 || value == nullptr)
        return SIM_ERROR_ARGUMENT;
    *value = camera->registers[reg];
    return SIM_OK;
}

int32_t SimWriteRegister(uint32_t port, uint32_t reg, uint8_t value)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (reg > 255)
        return SIM_ERROR_ARGUMENT;
    camera->registers[reg] = value;
    return SIM_OK;
}

int32_t SimGetDacWords(uint32_t port, uint32_t words[8])
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (words == nullptr)
        return SIM_ERROR_ARGUMENT;
    std::memcpy(words, camera->dac.words, sizeof camera->dac.words);
    return SIM_OK;
}

int32_t SimGetDacCodes(uint32_t port, uint16_t codes[16])
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (codes == nullptr)
        return SIM_ERROR_ARGUMENT;
    std::memcpy(codes, camera->dac.codes, sizeof camera->dac.codes);
    return SIM_OK;
}

int32_t SimGetRowList(uint32_t port, uint16_t* rows, uint32_t capacity, uint32_t* count)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    return CopyOut(camera->rows, rows, capacity, count);
}

int32_t SimGetEeprom(uint32_t port, uint8_t image[512])
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (image == nullptr)
        return SIM_ERROR_ARGUMENT;
    std::memcpy(image, camera->eeprom, 512);
    return SIM_OK;
}

int32_t SimSetEeprom(uint32_t port, const uint8_t image[512])
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (image == nullptr)
        return SIM_ERROR_ARGUMENT;
    std::memcpy(camera->eeprom, image, 512);
    return SIM_OK;
}

int32_t SimGetSetupWord(uint32_t port, uint32_t* word)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (word == nullptr)
        return SIM_ERROR_ARGUMENT;
    *word = camera->setupWord;
    return SIM_OK;
}

int32_t SimGetLastBlock(uint32_t port, uint8_t* data, uint32_t capacity, uint32_t* count)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    return CopyOut(camera->lastBlock, data, capacity, count);
}

int32_t SimGetCounters(uint32_t port, SimCounters* counters)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (counters == nullptr)
        return SIM_ERROR_ARGUMENT;
    *counters = camera->counters;
    return SIM_OK;
}

int32_t SimGetRegisterWrites(uint32_t port, uint32_t first, SimRegisterWrite* writes, uint32_t capacity,
                             uint32_t* copied, uint32_t* total)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (copied == nullptr || total == nullptr || (writes == nullptr && capacity > 0))
        return SIM_ERROR_ARGUMENT;
    const std::vector<SimRegisterWrite>& log = camera->registerWrites;
    *total = static_cast<uint32_t>(log.size());
    uint32_t start = std::min<uint32_t>(first, *total);
    uint32_t count = std::min<uint32_t>(capacity, *total - start);
    std::copy(log.begin() + start, log.begin() + start + count, writes);
    *copied = count;
    return SIM_OK;
}

int32_t SimGetCommands(uint32_t port, SimCommand* commands, uint32_t capacity, uint32_t* copied, uint32_t* total)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (copied == nullptr || total == nullptr || (commands == nullptr && capacity > 0))
        return SIM_ERROR_ARGUMENT;
    *total = static_cast<uint32_t>(camera->commands.size());
    uint32_t count = std::min<uint32_t>(capacity, *total);
    std::copy(camera->commands.begin(), camera->commands.begin() + count, commands);
    *copied = count;
    return SIM_OK;
}

namespace {

SimPort* SimFindPort(uint32_t port)
{
    SimGrabber* grabber = SimCurrentGrabber();
    return grabber != nullptr ? grabber->Port(port) : nullptr;
}

} // namespace

int32_t SimGetBaudRate(uint32_t port, uint32_t* code)
{
    SimPort* p = SimFindPort(port);
    if (p == nullptr)
        return SIM_ERROR_PORT;
    if (code == nullptr)
        return SIM_ERROR_ARGUMENT;
    *code = p->baudRate;
    return SIM_OK;
}

int32_t SimGetOpenCount(uint32_t port, uint32_t* count)
{
    SimPort* p = SimFindPort(port);
    if (p == nullptr)
        return SIM_ERROR_PORT;
    if (count == nullptr)
        return SIM_ERROR_ARGUMENT;
    *count = p->openCount;
    return SIM_OK;
}

int32_t SimSetBaudRates(uint32_t port, uint32_t mask)
{
    SimPort* p = SimFindPort(port);
    if (p == nullptr)
        return SIM_ERROR_PORT;
    p->baudRates = mask;
    return SIM_OK;
}

int32_t SimSetStatusBits(uint32_t port, uint8_t bits)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (bits > 0x7F)
        return SIM_ERROR_ARGUMENT;
    camera->statusBits = bits;
    return SIM_OK;
}

int32_t SimSetBusyPolls(uint32_t port, uint32_t polls)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    camera->busyPolls = polls;
    return SIM_OK;
}

int32_t SimSetFaults(uint32_t port, uint32_t faults)
{
    SimPort* p = SimFindPort(port);
    if (p == nullptr)
        return SIM_ERROR_PORT;
    p->faults = faults;
    return SIM_OK;
}

int32_t SimSetLink(uint32_t port, uint32_t link)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (link > SIM_LINK_UNPLUGGED)
        return SIM_ERROR_ARGUMENT;
    SimCurrentGrabber()->Port(port)->SetLink(link);
    return SIM_OK;
}

int32_t SimGetLink(uint32_t port, uint32_t* link)
{
    SimCamera* camera;
    int32_t status = SimFindCamera(port, &camera);
    if (status != SIM_OK)
        return status;
    if (link == nullptr)
        return SIM_ERROR_ARGUMENT;
    *link = SimCurrentGrabber()->Port(port)->Link();
    return SIM_OK;
}

int32_t SimMoveCamera(uint32_t from, uint32_t to)
{
    return SimGuard([&]() -> int32_t {
        SimCamera* camera;
        int32_t status = SimFindCamera(from, &camera);
        if (status != SIM_OK)
            return status;
        SimGrabber* grabber = SimCurrentGrabber();
        if (grabber->Port(to) == nullptr)
            return SIM_ERROR_PORT;
        return grabber->MoveCamera(from, to) ? SIM_OK : SIM_ERROR_ARGUMENT;
    });
}

int32_t SimReset(uint32_t port)
{
    SimGrabber* grabber = SimCurrentGrabber();
    if (grabber == nullptr)
        return SIM_ERROR_PORT;
    if (port == SIM_ALL_PORTS) {
        for (uint32_t i = 0; i < grabber->PortCount(); ++i)
            grabber->Port(i)->Reset();
        return SIM_OK;
    }
    SimPort* p = grabber->Port(port);
    if (p == nullptr)
        return SIM_ERROR_PORT;
    p->Reset();
    return SIM_OK;
}

int32_t SimGetConfigurationMessage(char* text, uint32_t size)
{
    if (text == nullptr || size == 0)
        return SIM_ERROR_ARGUMENT;
    SimGrabber* grabber = SimCurrentGrabber();
    if (grabber == nullptr)
        return SIM_ERROR_PORT;
    const std::string& message = grabber->ConfigMessage();
    size_t count = std::min<size_t>(message.size(), size - 1);
    std::memcpy(text, message.data(), count);
    text[count] = '\0';
    return SIM_OK;
}

int32_t SimWriteStateDump(const char* path)
{
    if (path == nullptr)
        return SIM_ERROR_ARGUMENT;
    return SimGuard([&] {
        SimGrabber* grabber = SimCurrentGrabber();
        if (grabber == nullptr)
            return SIM_ERROR_PORT;
        return grabber->WriteStateDump(path) ? SIM_OK : SIM_ERROR_FILE;
    });
}
