// For tests: the inspection functions of a loaded copy of the simulated camera, bound by name
// from that copy, with helpers that compare what the camera received against what a test
// expects and print both sides in hex when they differ.
//
//   SimInspector sim(folder.PathOf(LibraryFileName("clserbit"))); // the copy the driver loaded
//   ASSERT_TRUE(sim.Bound());
//   auto writes = sim.RegisterWrites(0);   // every register write of port 0, in order
//   EXPECT_EQ("", SimCompareWrites({{1, 0x10}, {2, 1}}, SimWritesOf(writes, 1)));
#pragma once

#include "clsersim.h"

#include <cstdint>
#include <string>
#include <vector>

struct SimInspector {
    // Binds to the copy already loaded from `libraryPath` (nothing is loaded or freed; Windows
    // finds a loaded module by its file name, so a bare "clserbit.dll" is enough there).
    explicit SimInspector(const std::string& libraryPath);
    // True when the module is loaded and exports every inspection function.
    bool Bound() const { return bound; }

    // Every register write of a port in order (empty on an error).
    std::vector<SimRegisterWrite> RegisterWrites(uint32_t port) const;
    std::vector<SimCommand> Commands(uint32_t port) const;
    std::vector<uint16_t> RowList(uint32_t port) const;
    uint8_t Register(uint32_t port, uint32_t reg) const; // 0 on an error

    bool bound = false;
    int32_t (*GetPortCount)(uint32_t*) = nullptr;
    int32_t (*ReadRegister)(uint32_t, uint32_t, uint8_t*) = nullptr;
    int32_t (*WriteRegister)(uint32_t, uint32_t, uint8_t) = nullptr;
    int32_t (*GetDacWords)(uint32_t, uint32_t*) = nullptr;
    int32_t (*GetDacCodes)(uint32_t, uint16_t*) = nullptr;
    int32_t (*GetRowList)(uint32_t, uint16_t*, uint32_t, uint32_t*) = nullptr;
    int32_t (*GetEeprom)(uint32_t, uint8_t*) = nullptr;
    int32_t (*SetEeprom)(uint32_t, const uint8_t*) = nullptr;
    int32_t (*GetSetupWord)(uint32_t, uint32_t*) = nullptr;
    int32_t (*GetLastBlock)(uint32_t, uint8_t*, uint32_t, uint32_t*) = nullptr;
    int32_t (*GetCounters)(uint32_t, SimCounters*) = nullptr;
    int32_t (*GetRegisterWrites)(uint32_t, uint32_t, SimRegisterWrite*, uint32_t, uint32_t*, uint32_t*) = nullptr;
    int32_t (*GetCommands)(uint32_t, SimCommand*, uint32_t, uint32_t*, uint32_t*) = nullptr;
    int32_t (*GetBaudRate)(uint32_t, uint32_t*) = nullptr;
    int32_t (*GetOpenCount)(uint32_t, uint32_t*) = nullptr;
    int32_t (*SetBaudRates)(uint32_t, uint32_t) = nullptr;
    int32_t (*SetStatusBits)(uint32_t, uint8_t) = nullptr;
    int32_t (*SetBusyPolls)(uint32_t, uint32_t) = nullptr;
    int32_t (*SetFaults)(uint32_t, uint32_t) = nullptr;
    int32_t (*Reset)(uint32_t) = nullptr;
    int32_t (*GetConfigurationMessage)(char*, uint32_t) = nullptr;
    int32_t (*WriteStateDump)(const char*) = nullptr;
};

// The configuration file a copy of the simulated camera reads: beside it, named after it without
// the suffix ("clserbit.dll" reads "clserbit.ini", "libclserbit.so" reads "libclserbit.ini").
std::string SimConfigurationFileName(const std::string& libraryName);

// The writes to one register, in order.
std::vector<SimRegisterWrite> SimWritesOf(const std::vector<SimRegisterWrite>& writes, uint8_t reg);

// "" when `actual` equals `expected`; otherwise both sequences as "reg=value" lists in hex, with
// the first differing position.
std::string SimCompareWrites(const std::vector<SimRegisterWrite>& expected,
                             const std::vector<SimRegisterWrite>& actual);
