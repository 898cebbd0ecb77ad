// For the CLProtocol library's tests: the library loaded by path with its entry points bound by
// name (the way a GenICam runtime takes it), a serial port of the simulated camera handed in as
// the runtime's ISerial object, and a serial folder with a copy of the simulated camera whose
// ports hold the cases.
#pragma once

#include "ConfigurationFolder.h"
#include "KvCLProtocol.h"
#include "SimInspector.h"
#include "TestFiles.h"

#include <cstdint>
#include <memory>
#include <string>

// The clp* entry points of a loaded copy of the library.
struct GcLibrary {
    explicit GcLibrary(const std::string& path);
    ~GcLibrary();
    bool Bound() const { return bound; }

    void* module = nullptr;
    bool bound = false;
    CLINT32(CLPROTOCOL* InitLib)(clp_logger_t, CLINT32) = nullptr;
    CLINT32(CLPROTOCOL* CloseLib)() = nullptr;
    CLINT32(CLPROTOCOL* GetShortDeviceIDTemplates)(CLINT8*, CLUINT32*) = nullptr;
    CLINT32(CLPROTOCOL* ProbeDevice)(ISerial*, const CLINT8*, CLINT8*, CLUINT32*, CLUINT32*, CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* GetXMLIDs)(ISerial*, CLUINT32, CLINT8*, CLUINT32*, CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* GetXMLDescription)(ISerial*, CLUINT32, const CLINT8*, CLINT8*, CLUINT32*, CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* ReadRegister)(ISerial*, CLUINT32, CLINT64, CLINT8*, CLINT64, CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* WriteRegister)(ISerial*, CLUINT32, CLINT64, const CLINT8*, CLINT64, CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* ContinueWriteRegister)(ISerial*, CLUINT32, CLBOOL, CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* GetParam)(ISerial*, CLUINT32, CLINT32, CLINT64*) = nullptr;
    CLINT32(CLPROTOCOL* SetParam)(ISerial*, CLUINT32, CLINT32, CLINT64) = nullptr;
    CLINT32(CLPROTOCOL* GetErrorText)(CLINT32, CLINT8*, CLUINT32*, CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* Disconnect)(CLUINT32) = nullptr;
    CLINT32(CLPROTOCOL* GetCLProtocolVersion)(CLUINT32*, CLUINT32*) = nullptr;
};

// One port of a loaded serial library as the runtime's ISerial: opened at construction, closed
// at destruction; every read and write is counted.
class GcSerialLine : public ISerial {
public:
    GcSerialLine(void* serialLibrary, uint32_t port);
    ~GcSerialLine();
    bool Open() const { return m_ref != nullptr; }

    CLINT32 CLPROTOCOL clSerialRead(CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeOut) override;
    CLINT32 CLPROTOCOL clSerialWrite(CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeOut) override;
    CLINT32 CLPROTOCOL clGetSupportedBaudRates(CLUINT32* baudRates) override;
    CLINT32 CLPROTOCOL clSetBaudRate(CLUINT32 baudRate) override;

    uint32_t writes = 0;
    // Non-zero: every write fails with this status and sends nothing (a line that broke).
    CLINT32 failWrites = 0;

private:
    void* m_ref = nullptr;
    void* m_library;
};

// Ports of the simulated grabber "clsergc": 0 a class-2 camera, 1 none, 2 a class-1 camera,
// 3 a camera whose information block carries a wrong signature, 4 one whose replies come cut short,
// 5 one whose replies carry 16 bytes more than asked for.
constexpr uint32_t GC_PORT_CLASS2 = 0;
constexpr uint32_t GC_PORT_EMPTY = 1;
constexpr uint32_t GC_PORT_CLASS1 = 2;
constexpr uint32_t GC_PORT_WRONG_SIGNATURE = 3;
constexpr uint32_t GC_PORT_SHORT_REPLY = 4;
constexpr uint32_t GC_PORT_LONG_REPLY = 5;
constexpr uint32_t GC_CLASS2_NUMBER = 920001;
constexpr uint32_t GC_CLASS1_NUMBER = 920003;

class GcRig {
public:
    // Copies the simulated camera into a serial folder of the rig's own, loads it and the library.
    // grabberIni: the simulated grabber's configuration (by default the ports below).
    explicit GcRig(const char* grabberIni = nullptr);
    ~GcRig();
    bool Ready() const;

    const std::string& SerialFolder() const { return m_folder.Path(); }
    void* SimModule() const { return m_sim; }
    GcLibrary& Library() { return *m_library; }
    SimInspector& Sim() { return *m_inspector; }
    std::string ConfigPath(uint32_t cameraNumber) const { return m_configurations.PathOf(cameraNumber); }
    // A connection to the camera of the port over `line`; 0 when the probe failed.
    uint32_t Connect(GcSerialLine& line);

private:
    TestFolder m_folder;
    ConfigurationFolder m_configurations;
    void* m_sim = nullptr;
    std::unique_ptr<GcLibrary> m_library;
    std::unique_ptr<SimInspector> m_inspector;
};

// The register write of a feature (by the library's own table) of a 32-bit value.
CLINT32 GcWriteFeature(GcLibrary& library, GcSerialLine& line, uint32_t cookie, const char* feature, uint32_t value);
