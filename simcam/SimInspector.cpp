/*
 * Gives tests typed access to the inspection functions of a loaded simulator library. The
 * constructor looks the functions up by name and sets bound when all were found; the list and
 * register helpers test it before calling through a slot. The list helpers call twice, once for
 * the length and once for the data, and answer failure with an empty list. The free functions at
 * the end derive the configuration file's name and filter and compare write logs.
 */
#include "SimInspector.h"

#include "TestPlatform.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

template <typename Fn>
bool SimBind(const std::string& library, const char* name, Fn* slot)
{
    *slot = reinterpret_cast<Fn>(TestLoadedSymbol(library, name));
    return *slot != nullptr;
}

std::string SimWritesText(const std::vector<SimRegisterWrite>& writes)
{
    std::string text;
    char cell[16];
    for (const SimRegisterWrite& w : writes) {
        std::snprintf(cell, sizeof cell, "%u=%02X ", w.reg, w.value);
        text += cell;
    }
    return text;
}

} // namespace

SimInspector::SimInspector(const std::string& module)
{
    // The constructor only uses a library that is already loaded; otherwise it returns with no
    // slot looked up.
    if (!TestLibraryLoaded(module))
        return;
    // Every slot is bound, so that a missing name leaves only its own slot empty.
    const bool each[] = {
        SimBind(module, "SimGetPortCount", &GetPortCount),
        SimBind(module, "SimReadRegister", &ReadRegister),
        SimBind(module, "SimWriteRegister", &WriteRegister),
        SimBind(module, "SimGetDacWords", &GetDacWords),
        SimBind(module, "SimGetDacCodes", &GetDacCodes),
        SimBind(module, "SimGetRowList", &GetRowList),
        SimBind(module, "SimGetEeprom", &GetEeprom),
        SimBind(module, "SimSetEeprom", &SetEeprom),
        SimBind(module, "SimGetSetupWord", &GetSetupWord),
        SimBind(module, "SimGetLastBlock", &GetLastBlock),
        SimBind(module, "SimGetCounters", &GetCounters),
        SimBind(module, "SimGetRegisterWrites", &GetRegisterWrites),
        SimBind(module, "SimGetCommands", &GetCommands),
        SimBind(module, "SimGetBaudRate", &GetBaudRate),
        SimBind(module, "SimGetOpenCount", &GetOpenCount),
        SimBind(module, "SimSetBaudRates", &SetBaudRates),
        SimBind(module, "SimSetStatusBits", &SetStatusBits),
        SimBind(module, "SimSetBusyPolls", &SetBusyPolls),
        SimBind(module, "SimSetFaults", &SetFaults),
        SimBind(module, "SimReset", &Reset),
        SimBind(module, "SimGetConfigurationMessage", &GetConfigurationMessage),
        SimBind(module, "SimWriteStateDump", &WriteStateDump),
    };
    bound = std::all_of(std::begin(each), std::end(each), [](bool found) { return found; });
}

std::vector<SimRegisterWrite> SimInspector::RegisterWrites(uint32_t port) const
{
    std::vector<SimRegisterWrite> writes;
    uint32_t copied = 0, total = 0;
    if (!bound || GetRegisterWrites(port, 0, nullptr, 0, &copied, &total) != SIM_OK)
        return writes;
    // The first call had a capacity of 0, so it copied nothing and only set total, which now sizes
    // the buffer.
    writes.resize(total);
    if (GetRegisterWrites(port, 0, writes.data(), total, &copied, &total) != SIM_OK)
        writes.clear();
    // Trims the list to what the second call delivered. If that call failed, copied still holds
    // the 0 of the first, so the list stays empty.
    writes.resize(copied);
    return writes;
}

std::vector<SimCommand> SimInspector::Commands(uint32_t port) const
{
    std::vector<SimCommand> commands;
    uint32_t copied = 0, total = 0;
    if (!bound || GetCommands(port, nullptr, 0, &copied, &total) != SIM_OK)
        return commands;
    // The same two steps as in RegisterWrites: the first call supplies the length, the second the
    // entries.
    commands.resize(total);
    if (GetCommands(port, commands.data(), total, &copied, &total) != SIM_OK)
        commands.clear();
    commands.resize(copied);
    return commands;
}

std::vector<uint16_t> SimInspector::RowList(uint32_t port) const
{
    std::vector<uint16_t> rows;
    uint32_t count = 0;
    // Other results must pass here, because asking with no room for a list of 3 rows returns
    // SIM_ERROR_SMALL and sets count to 3. For an empty port count stays 0, and the second call
    // fails and leaves the list empty.
    if (!bound || GetRowList(port, nullptr, 0, &count) == SIM_ERROR_PORT)
        return rows;
    rows.resize(count);
    if (GetRowList(port, rows.data(), count, &count) != SIM_OK)
        rows.clear();
    return rows;
}

uint8_t SimInspector::Register(uint32_t port, uint32_t reg) const
{
    // Stays 0 when the read fails or the functions are not bound, so callers cannot tell that from
    // a register holding 0.
    uint8_t value = 0;
    if (bound)
        ReadRegister(port, reg, &value);
    return value;
}

std::string SimConfigurationFileName(const std::string& libraryName)
{
    // Swaps the last extension: "grabber.dll" becomes "grabber.ini". Without a dot, find_last_of
    // returns npos, substr keeps the whole name and ".ini" is appended.
    return libraryName.substr(0, libraryName.find_last_of('.')) + ".ini";
}

std::vector<SimRegisterWrite> SimWritesOf(const std::vector<SimRegisterWrite>& writes, uint8_t reg)
{
    std::vector<SimRegisterWrite> selected;
    for (const SimRegisterWrite& w : writes)
        if (w.reg == reg)
            selected.push_back(w);
    return selected;
}

std::string SimCompareWrites(const std::vector<SimRegisterWrite>& expected, const std::vector<SimRegisterWrite>& actual)
{
    size_t first = 0;
    // Stops at the first pair that differs in register or value, or at the end of the shorter
    // list.
    while (first < expected.size() && first < actual.size() && expected[first].reg == actual[first].reg &&
           expected[first].value == actual[first].value)
        ++first;
    // Both ends must be reached for equality. If two writes were expected and only the first
    // arrived, first is 1 and the message names position 1.
    if (first == expected.size() && first == actual.size())
        return "";
    return "register writes differ at position " + std::to_string(first) + "\n  expected: " + SimWritesText(expected) +
           "\n  actual:   " + SimWritesText(actual);
}
