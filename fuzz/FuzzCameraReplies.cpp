// A camera that answers anything: the fuzz input is everything the serial line ever returns, in
// order. Every port operation must end with a result (no hang, no overrun) whatever comes back.
#include "CCLPort.h"
#include "ClProtocol.h"
#include "OsPlatform.h"

#include <cstring>

namespace {

const uint8_t* g_data;
size_t g_size;
size_t g_position;

CLINT32 CLSERIALCC FakeRead(hSerRef, CLINT8* buffer, CLUINT32* bufferSize, CLUINT32)
{
    // A short answer delivers what is left and reports a time-out, as a real line does.
    size_t want = *bufferSize, left = g_size - g_position;
    size_t n = want < left ? want : left;
    std::memcpy(buffer, g_data + g_position, n);
    g_position += n;
    *bufferSize = static_cast<CLUINT32>(n);
    return n == want ? CL_ERR_NO_ERR : CL_ERR_TIMEOUT;
}

CLINT32 CLSERIALCC FakeWrite(hSerRef, CLINT8*, CLUINT32*, CLUINT32)
{
    return CL_ERR_NO_ERR;
}

CLINT32 CLSERIALCC FakeFlush(hSerRef)
{
    return CL_ERR_NO_ERR;
}

OsPumpResult NoMessages()
{
    return OsPumpResult::Continue;
}

} // namespace

// The camera's preparation pause is not waited for here: the replies are all there already.
void NoPause(uint32_t) {}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OsReplaceSleep(NoPause);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_data = data;
    g_size = size;
    g_position = 0;

    CCLPort port;
    port.library = &port; // any non-null module: nothing is loaded or freed
    port.clSerialRead = FakeRead;
    port.clSerialWrite = FakeWrite;
    port.clFlushPort = FakeFlush;
    hSerRef ref = &port;

    uint8_t value = 0;
    port.ReadRegister(ref, 3, &value);
    // The information block: at most 504 bytes are handed out, whatever its length word says.
    uint8_t block[CL_INFO_BLOCK_SIZE + 1];
    block[CL_INFO_BLOCK_SIZE] = 0xEE;
    port.ReadInfoBlock(ref, block);
    if (block[CL_INFO_BLOCK_SIZE] != 0xEE)
        __builtin_trap();
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Busy answers keep the wait going only while the input lasts: its end is a time-out.
    port.WriteBlockAndWait(ref, payload, sizeof payload, NoMessages);
    port.ReadRegister(ref, 0, &value);
    port.library = nullptr;
    return 0;
}
