// The configuration of the simulated grabber: what its configuration file sets, the defaults
// without a file, and the parser of the file's text.
#pragma once

#include "SimWireTiming.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t SIM_MAX_PORTS = 16;

struct SimCameraConfig {
    bool present = true; // false: the port is empty and reads time out
    uint32_t cameraNumber = 0;
    uint16_t sensorType = 3; // 5: class 1, any other value: class 2
    uint16_t hardwareRevision = 0;
    uint8_t firmwareVersion = 20; // register 3
    uint8_t modelCode = 0;
    uint16_t configCode = 0;
    uint16_t blockLength = 504;   // the information block's length word
    uint16_t clockFreq10k = 2000; // 20 MHz
    uint16_t rowOverhead = 10;
    uint16_t rowClocks = 100;
    uint16_t clocksPerTick = 8;
    uint16_t class1Timing[3] = {0, 0, 0};
    uint16_t bias[4][20] = {}; // millivolts per gain column; all 0: the driver's built-in set
    uint32_t baudRates = 0x1F; // CL_BAUDRATE_9600 .. CL_BAUDRATE_115200
    std::string portIdentifier;
    uint32_t busyPolls = 3; // status polls reporting busy after commands 2 and 6
    uint8_t statusBits = 0; // bits 0..6 of register 0 reads
    uint32_t faults = 0;    // SIM_FAULT_* bits
    // A loss the camera suffers by itself, once per load: lossLink (SIM_LINK_POWER_OFF or
    // SIM_LINK_UNPLUGGED; SIM_LINK_CONNECTED: none) from the frame lossAfterFrames on, or from
    // lossAtMs after the load, for lossForMs; then it answers again on its port, or on
    // lossBackOnPort (an empty port) when that is given.
    uint32_t lossLink = 0;
    bool lossByFrames = false;
    uint32_t lossAfterFrames = 0;
    uint32_t lossAtMs = 0;
    uint32_t lossForMs = 0;
    int32_t lossBackOnPort = -1;
};

struct SimDeviceConfig {
    std::string manufacturer = "Torvik Simulated Grabber";
    uint32_t version = 3; // CL_DLL_VERSION_1_1
    std::vector<SimCameraConfig> ports;
    std::string tracePath;     // empty: no trace
    std::string stateDumpPath; // empty: no dump
    SimWireTiming timing;      // off: the line is instant
    bool keepLoaded = false;   // the cameras outlive the host's unloads of the library
};

// Without a file: a class-2 camera on port 0 and a class-1 camera on port 1.
SimDeviceConfig SimDefaultConfig();

struct SimConfigResult {
    SimDeviceConfig config;
    std::string message; // empty when the text was taken without complaint
};

// Parses the text of a configuration file. Any error yields the defaults and a message naming
// the line and what is wrong; the trace and dump paths are still taken from a bad file, so the
// message can reach the trace.
SimConfigResult SimParseConfig(const std::string& text, const std::string& fileName);
