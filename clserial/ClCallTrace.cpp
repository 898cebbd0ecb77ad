/*
 * Puts itself between the driver and each bound serial library by swapping the library's function
 * pointers for static functions of its own. Binding claims a free slot, which keeps the real
 * pointers, and from then on a call runs through the slot's function to the real one and then to
 * ClReport, which hands the observer one record. The observer, the slots and the map from serial
 * reference to port are globals shared by all libraries. Observation is decided at bind time, so
 * the observer has to be set before a library is bound.
 */
#include "ClCallTrace.h"

#include "CCLSerial.h"
#include "OsPlatform.h"

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Each slot costs a full set of twelve functions at compile time, so 32 slots make 384; the swap
// table grows with this number.
constexpr size_t kSlots = 32;

// One observed library: its real entry points and its name. The observing entry points are
// plain functions (a library calls nothing back), one set per slot, so each knows its library.
struct ClObservedLibrary {
    // Null marks the slot as free. The binding is recognised by its address, so it must stay where
    // it is while it is observed.
    const CCLSerial* owner = nullptr; // the binding whose calls it sees

    char name[128] = {};
    // The real pointers, null where the library lacks the entry point. They have no initialisers
    // of their own: static storage zeroes them at start, and the value-initialised object assigned
    // on release does so again.
    PFN_clSerialInit init;
    PFN_clSerialRead read;
    PFN_clSerialWrite write;
    PFN_clSerialClose close;
    PFN_clFlushPort flush;
    PFN_clGetNumBytesAvail bytesAvailable;
    PFN_clGetSupportedBaudRates supportedRates;
    PFN_clSetBaudRate setRate;
    PFN_clGetErrorText errorText;
    PFN_clGetManufacturerInfo manufacturer;
    PFN_clGetNumSerialPorts portCount;
    PFN_clGetSerialPortIdentifier portIdentifier;
};

ClSerialCallObserver g_observer = nullptr;
ClNoteObserver g_noteObserver = nullptr;
ClObservedLibrary g_slots[kSlots];
// The port behind each open serial reference, learnt from clSerialInit.
std::map<hSerRef, uint32_t> g_ports;

using Clock = std::chrono::steady_clock;

int64_t ClPortOf(hSerRef serialRef)
{
    auto found = g_ports.find(serialRef);
    return found != g_ports.end() ? found->second : -1;
}

// Calls the observer synchronously on the calling thread. The record and the pointers in it are
// lent for that call only, so an observer that keeps data must copy it.
void ClReport(const ClObservedLibrary& slot, int64_t port, const char* function, const char* arguments,
              const void* sent, uint32_t sentCount, const void* received, uint32_t receivedCount, bool hasResult,
              int32_t result, Clock::time_point start)
{
    // The observer may have been cleared after the library was bound; its functions stay in place
    // and still forward, but report nothing.
    if (g_observer == nullptr)
        return;
    // The end time is taken here, after the arguments text was formatted, so elapsed time covers
    // that small step too.
    const ClSerialCall call = {slot.name,
                               port,
                               function,
                               arguments,
                               static_cast<const uint8_t*>(sent),
                               sentCount,
                               static_cast<const uint8_t*>(received),
                               receivedCount,
                               hasResult,
                               result,
                               std::chrono::duration<double, std::milli>(Clock::now() - start).count()};
    g_observer(call);
}

// The bytes a library wrote into an in/out buffer: never more than the caller's buffer holds.
uint32_t ClReturnedCount(const CLUINT32* size, uint32_t room)
{
    // With room 16, a returned size of 5 gives 5 and a returned size of 20 gives 16, so the
    // observer never reads past the buffer.
    return size == nullptr ? 0 : (*size < room ? *size : room);
}

// Texts a library returns: up to their terminator, within the caller's buffer.
uint32_t ClTextLength(const CLINT8* text, uint32_t room)
{
    // Room is the size the caller passed in, not the one returned; a text without terminator
    // counts as room characters.
    return text == nullptr || room == 0 ? 0 : static_cast<uint32_t>(strnlen(text, room));
}

// A C function pointer carries no context, so the slot number is compiled into the function: Read
// of slot 3 can only reach g_slots[3].
template <size_t S>
struct ClSlotEntries {
    static ClObservedLibrary& Slot() { return g_slots[S]; }

    static CLINT32 CLSERIALCC Init(CLUINT32 serialIndex, hSerRef* serialRef)
    {
        const auto start = Clock::now();
        const CLINT32 result = Slot().init(serialIndex, serialRef);
        // Later calls carry only the reference, so the port index is remembered here. A failed
        // open or a null reference leaves the map alone.
        if (result == CL_ERR_NO_ERR && serialRef != nullptr && *serialRef != nullptr)
            g_ports[*serialRef] = serialIndex;
        char arguments[48];
        std::snprintf(arguments, sizeof arguments, "reference %s",
                      serialRef != nullptr && *serialRef != nullptr ? "given" : "none");
        ClReport(Slot(), serialIndex, "clSerialInit", arguments, nullptr, 0, nullptr, 0, true, result, start);
        return result;
    }
    static CLINT32 CLSERIALCC Read(hSerRef serialRef, CLINT8* buffer, CLUINT32* size, CLUINT32 timeout)
    {
        // The size is in/out and the library overwrites it, so the requested count must be saved
        // before the call.
        const uint32_t asked = size != nullptr ? *size : 0;
        const auto start = Clock::now();
        const CLINT32 result = Slot().read(serialRef, buffer, size, timeout);
        char arguments[64];
        std::snprintf(arguments, sizeof arguments, "%u asked, timeout %u ms", asked, timeout);
        ClReport(Slot(), ClPortOf(serialRef), "clSerialRead", arguments, nullptr, 0, buffer,
                 buffer != nullptr ? ClReturnedCount(size, asked) : 0, true, result, start);
        return result;
    }
    static CLINT32 CLSERIALCC Write(hSerRef serialRef, CLINT8* buffer, CLUINT32* size, CLUINT32 timeout)
    {
        // The count offered is saved before the call and decides how many bytes are reported as
        // sent, while the text shows the count afterwards. If 4 are offered and the library sets
        // 2, the record holds 4 bytes and says "2 written".
        const uint32_t count = size != nullptr ? *size : 0;
        const auto start = Clock::now();
        const CLINT32 result = Slot().write(serialRef, buffer, size, timeout);
        char arguments[64];
        std::snprintf(arguments, sizeof arguments, "%u written, timeout %u ms", size != nullptr ? *size : 0, timeout);
        ClReport(Slot(), ClPortOf(serialRef), "clSerialWrite", arguments, buffer, buffer != nullptr ? count : 0,
                 nullptr, 0, true, result, start);
        return result;
    }
    static void CLSERIALCC Close(hSerRef serialRef)
    {
        // Looked up before the entry is erased below; afterwards the port could no longer be found
        // for the report.
        const int64_t port = ClPortOf(serialRef);
        const auto start = Clock::now();
        Slot().close(serialRef);
        // A library may hand out the same reference value again, so the old port must not stay
        // attached to it.
        g_ports.erase(serialRef);
        ClReport(Slot(), port, "clSerialClose", "", nullptr, 0, nullptr, 0, false, 0, start);
    }
    static CLINT32 CLSERIALCC Flush(hSerRef serialRef)
    {
        const auto start = Clock::now();
        const CLINT32 result = Slot().flush(serialRef);
        ClReport(Slot(), ClPortOf(serialRef), "clFlushPort", "", nullptr, 0, nullptr, 0, true, result, start);
        return result;
    }
    static CLINT32 CLSERIALCC BytesAvailable(hSerRef serialRef, CLUINT32* count)
    {
        const auto start = Clock::now();
        const CLINT32 result = Slot().bytesAvailable(serialRef, count);
        char arguments[32];
        std::snprintf(arguments, sizeof arguments, "%u available", count != nullptr ? *count : 0);
        ClReport(Slot(), ClPortOf(serialRef), "clGetNumBytesAvail", arguments, nullptr, 0, nullptr, 0, true, result,
                 start);
        return result;
    }
    static CLINT32 CLSERIALCC SupportedRates(hSerRef serialRef, CLUINT32* rates)
    {
        const auto start = Clock::now();
        const CLINT32 result = Slot().supportedRates(serialRef, rates);
        char arguments[32];
        // A mask of 9600 and 115200 baud is 1 + 16 = 17 and shows as "rates 0x11".
        std::snprintf(arguments, sizeof arguments, "rates 0x%X", rates != nullptr ? *rates : 0);
        ClReport(Slot(), ClPortOf(serialRef), "clGetSupportedBaudRates", arguments, nullptr, 0, nullptr, 0, true,
                 result, start);
        return result;
    }
    static CLINT32 CLSERIALCC SetRate(hSerRef serialRef, CLUINT32 rate)
    {
        const auto start = Clock::now();
        const CLINT32 result = Slot().setRate(serialRef, rate);
        char arguments[32];
        std::snprintf(arguments, sizeof arguments, "rate 0x%X", rate);
        ClReport(Slot(), ClPortOf(serialRef), "clSetBaudRate", arguments, nullptr, 0, nullptr, 0, true, result, start);
        return result;
    }
    static CLINT32 CLSERIALCC ErrorText(CLINT32 code, CLINT8* text, CLUINT32* size)
    {
        const uint32_t room = size != nullptr ? *size : 0;
        const auto start = Clock::now();
        const CLINT32 result = Slot().errorText(code, text, size);
        char arguments[32];
        std::snprintf(arguments, sizeof arguments, "code %d", code);
        // An error code belongs to no open port, hence the fixed -1.
        ClReport(Slot(), -1, "clGetErrorText", arguments, nullptr, 0, text, ClTextLength(text, room), true, result,
                 start);
        return result;
    }
    static CLINT32 CLSERIALCC Manufacturer(CLINT8* name, CLUINT32* size, CLUINT32* version)
    {
        const uint32_t room = size != nullptr ? *size : 0;
        const auto start = Clock::now();
        const CLINT32 result = Slot().manufacturer(name, size, version);
        char arguments[32];
        std::snprintf(arguments, sizeof arguments, "version %u", version != nullptr ? *version : 0);
        ClReport(Slot(), -1, "clGetManufacturerInfo", arguments, nullptr, 0, name, ClTextLength(name, room), true,
                 result, start);
        return result;
    }
    static CLINT32 CLSERIALCC PortCount(CLUINT32* count)
    {
        const auto start = Clock::now();
        const CLINT32 result = Slot().portCount(count);
        char arguments[32];
        std::snprintf(arguments, sizeof arguments, "%u ports", count != nullptr ? *count : 0);
        // The name is fixed, so a library bound through the older clGetNumPorts is reported as
        // clGetNumSerialPorts as well.
        ClReport(Slot(), -1, "clGetNumSerialPorts", arguments, nullptr, 0, nullptr, 0, true, result, start);
        return result;
    }
    static CLINT32 CLSERIALCC PortIdentifier(CLUINT32 serialIndex, CLINT8* text, CLUINT32* size)
    {
        const uint32_t room = size != nullptr ? *size : 0;
        const auto start = Clock::now();
        const CLINT32 result = Slot().portIdentifier(serialIndex, text, size);
        // The caller names the port by index, so no lookup by reference is needed and the port
        // need not be open.
        ClReport(Slot(), serialIndex, "clGetSerialPortIdentifier", "", nullptr, 0, text, ClTextLength(text, room), true,
                 result, start);
        return result;
    }
};

// Puts slot S's observing entry points in place of every bound one (a missing one stays missing).
template <size_t S>
void ClSwapIn(CCLSerial& dll)
{
    using E = ClSlotEntries<S>;
    ClObservedLibrary& slot = g_slots[S];
    // The replacement is chosen from the old pointer before exchange stores it, and the old
    // pointer goes to the slot. The pointers must be the library's own at this point: swapping
    // twice would save Init as the real init, and it would call itself without end.
    slot.init = std::exchange(dll.clSerialInit, dll.clSerialInit ? &E::Init : nullptr);
    slot.read = std::exchange(dll.clSerialRead, dll.clSerialRead ? &E::Read : nullptr);
    slot.write = std::exchange(dll.clSerialWrite, dll.clSerialWrite ? &E::Write : nullptr);
    slot.close = std::exchange(dll.clSerialClose, dll.clSerialClose ? &E::Close : nullptr);
    slot.flush = std::exchange(dll.clFlushPort, dll.clFlushPort ? &E::Flush : nullptr);
    slot.bytesAvailable = std::exchange(dll.clGetNumBytesAvail, dll.clGetNumBytesAvail ? &E::BytesAvailable : nullptr);
    slot.supportedRates =
        std::exchange(dll.clGetSupportedBaudRates, dll.clGetSupportedBaudRates ? &E::SupportedRates : nullptr);
    slot.setRate = std::exchange(dll.clSetBaudRate, dll.clSetBaudRate ? &E::SetRate : nullptr);
    slot.errorText = std::exchange(dll.clGetErrorText, dll.clGetErrorText ? &E::ErrorText : nullptr);
    slot.manufacturer =
        std::exchange(dll.clGetManufacturerInfo, dll.clGetManufacturerInfo ? &E::Manufacturer : nullptr);
    slot.portCount = std::exchange(dll.clGetNumSerialPorts, dll.clGetNumSerialPorts ? &E::PortCount : nullptr);
    slot.portIdentifier =
        std::exchange(dll.clGetSerialPortIdentifier, dll.clGetSerialPortIdentifier ? &E::PortIdentifier : nullptr);
}

// Turns a slot number known only at run time into a template argument: element S is ClSwapIn<S>,
// so table index and slot index always agree.
template <size_t... S>
constexpr std::array<void (*)(CCLSerial&), sizeof...(S)> ClSwapTable(std::index_sequence<S...>)
{
    return {{&ClSwapIn<S>...}};
}

constexpr auto kSwapIn = ClSwapTable(std::make_index_sequence<kSlots>());

} // namespace

// ClReport reads the observer at each call, so a new one also takes over libraries already
// observed, and null silences them at once.
void ClObserveSerialCalls(ClSerialCallObserver observer)
{
    g_observer = observer;
}

void ClObserveNotes(ClNoteObserver observer)
{
    g_noteObserver = observer;
}

void ClNote(const char* format, ...)
{
    if (g_noteObserver == nullptr)
        return;
    char text[512];
    va_list list;
    va_start(list, format);
    // Longer text is cut to 511 characters and still terminated. The buffer is on the stack, so
    // the observer must copy what it keeps.
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    g_noteObserver(text);
}

void ClObserveBoundLibrary(CCLSerial& dll)
{
    ClForgetBoundLibrary(dll); // bound anew: its entry points are the library's own again
    if (g_observer == nullptr || dll.library == nullptr)
        return;
    // Takes the first free slot. When all are taken the loop runs out and the binding keeps the
    // library's own pointers.
    for (size_t s = 0; s < kSlots; ++s) {
        if (g_slots[s].owner != nullptr)
            continue;
        g_slots[s].owner = &dll;
        // Without a file name the handle's value serves as the name, so records of different
        // libraries can still be told apart.
        if (!OsLibraryFileName(dll.library, g_slots[s].name, sizeof g_slots[s].name))
            std::snprintf(g_slots[s].name, sizeof g_slots[s].name, "library %p", dll.library);
        // Swapped in last, once the owner and name are filled in, so the first observed call finds
        // a complete slot.
        kSwapIn[s](dll);
        return;
    }
}

// Clears the slot but leaves the pointers in dll as they are. It is meant for a binding whose
// pointers were just looked up afresh or whose library is about to be released, since an observing
// function left in use would find a null real pointer. A binding that was never observed matches
// no slot, and nothing happens.
void ClForgetBoundLibrary(CCLSerial& dll)
{
    for (ClObservedLibrary& slot : g_slots) {
        if (slot.owner == &dll)
            slot = ClObservedLibrary();
    }
}
