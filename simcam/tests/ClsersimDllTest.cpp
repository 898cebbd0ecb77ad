// clsersim.dll as a host meets it: found by the scan, bound like any serial DLL, configured by
// the file named after it, and inspected through its extra exports in the same loaded copy.
#include "CCLPort.h"
#include "OsPlatform.h"
#include "SerialScan.h"
#include "SimInspector.h"
#include "TestFiles.h"
#include "TestPlatform.h"
#include "TextFile.h"
#include "clsersim.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads built copies of the DLL at run time and checks them from both ends: serial calls go
// through a bound port, and their effect is read back through the extra exports of the same loaded
// module. The two name tables feed the export check. Where a test needs a configuration, it puts
// the DLL copy and the .ini into a temporary folder before the first load, because the state lives
// in the module from its first use on.
const char* const kSerialNames[] = {
    "clSerialInit",
    "clSerialRead",
    "clSerialWrite",
    "clSerialClose",
    "clFlushPort",
    "clGetNumBytesAvail",
    "clGetSupportedBaudRates",
    "clSetBaudRate",
    "clGetErrorText",
    "clGetManufacturerInfo",
    "clGetNumSerialPorts",
    "clGetNumPorts",
    "clGetSerialPortIdentifier",
};

const char* const kInspectionNames[] = {
    "SimGetPortCount",   "SimReadRegister",  "SimWriteRegister",
    "SimGetDacWords",    "SimGetDacCodes",   "SimGetRowList",
    "SimGetEeprom",      "SimSetEeprom",     "SimGetSetupWord",
    "SimGetLastBlock",   "SimGetCounters",   "SimGetRegisterWrites",
    "SimGetCommands",    "SimSetStatusBits", "SimSetBusyPolls",
    "SimSetFaults",      "SimReset",         "SimGetConfigurationMessage",
    "SimWriteStateDump", "SimGetBaudRate",   "SimGetOpenCount",
    "SimSetBaudRates",
};

TEST(ClsersimDll, ExportsTheSerialApiAndTheInspectionFunctions)
{
    // The full path picks the copy beside the test program, whatever the DLL search order would
    // have found.
    HMODULE module = LoadLibraryA((TestProgramFolder() + "\\clsersim.dll").c_str());
    ASSERT_NE(nullptr, module);
    // GetProcAddress compares names exactly, including case, so a missing or decorated export
    // comes back null; the name is streamed to tell which one failed.
    for (const char* name : kSerialNames)
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module, name))) << name;
    for (const char* name : kInspectionNames)
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module, name))) << name;
    FreeLibrary(module);
}

// Scan callback: context is the string handed to ScanSerialDirectory as its last argument. Each
// call appends "file ports manufacturer;", so one string comparison checks the number of DLLs
// found, their order and what they report.
void Collect(CCLSerial&, const char* fileName, const SerialDllInfo& info, void* context)
{
    auto* seen = static_cast<std::string*>(context);
    *seen += std::string(fileName) + " " + std::to_string(info.portCount) + " " + info.manufacturer + ";";
}

TEST(ClsersimDll, RenamedCopyReadsTheFileNamedAfterItAndIsInspectedInPlace)
{
    // The same DLL is copied under two names but gets one .ini, so the scan must show the
    // configured values for clserbit.dll (3 ports) and the defaults for clsersim.dll (2 ports).
    TestFolder folder;
    ASSERT_TRUE(folder.CopyLibrary("clsersim.dll", "clserbit.dll"));
    ASSERT_TRUE(folder.CopyLibrary("clsersim.dll", "clsersim.dll"));
    ASSERT_TRUE(folder.WriteText("clserbit.ini", "[device]\n"
                                                 "manufacturer = Bench Grabber\n"
                                                 "ports = 3\n"
                                                 "trace = clserbit-trace.txt\n"
                                                 "[port2]\n"
                                                 "camera = class1\n"
                                                 "camera_number = 4711\n"
                                                 "port_id = bench B\n"));
    ASSERT_TRUE(folder.WriteText("clserbit-trace.txt", "")); // removed with the folder

    std::string seen;
    CCLSerial scanner;
    EXPECT_EQ(2, ScanSerialDirectory(folder.Path().c_str(), SerialScanUser::Driver, scanner, Collect, &seen));
    EXPECT_EQ("clserbit.dll 3 Bench Grabber;clsersim.dll 2 Torvik Simulated Grabber;", seen);

    CCLPort port;
    port.library = OsLoadLibrary((folder.Path() + "\\clserbit.dll").c_str());
    ASSERT_NE(nullptr, port.library);
    port.BindFunctions();
    ASSERT_NE(nullptr, port.clSerialInit);
    hSerRef ref = nullptr;
    ASSERT_EQ(0, port.clSerialInit(2, &ref));
    uint8_t block[504];
    // Reading the block makes the port write command 7 to register 116, which is why that write
    // comes first in the log checked below.
    ASSERT_EQ(0, port.ReadInfoBlock(ref, block));
    // The camera number starts at byte 8, low byte first: 4711 is 0x1267, so block[8] is 0x67 and
    // block[9] is 0x12.
    EXPECT_EQ(4711u, block[8] | block[9] << 8);
    EXPECT_EQ(0, port.WriteRegister(ref, 44, 2));
    char id[128];
    CLUINT32 size = sizeof id;
    EXPECT_EQ(0, port.clGetSerialPortIdentifier(2, id, &size));
    EXPECT_STREQ("bench B", id);

    // A test that only has the module name reaches the same copy the host loaded.
    ASSERT_EQ(static_cast<HMODULE>(port.library), GetModuleHandleA("clserbit.dll"));
    SimInspector sim("clserbit.dll");
    ASSERT_TRUE(sim.Bound());
    EXPECT_EQ(2, sim.Register(2, 44));
    EXPECT_EQ("", SimCompareWrites({{116, 7}, {44, 2}}, sim.RegisterWrites(2)));
    ASSERT_EQ(1u, sim.Commands(2).size());
    EXPECT_EQ(7, sim.Commands(2)[0].code);
    SimCounters counters;
    EXPECT_EQ(SIM_OK, sim.GetCounters(2, &counters));
    EXPECT_EQ(2u, counters.registerWrites) << "command 7 and register 44";
    uint8_t value;
    // The .ini has a section for port 2 alone; ports 0 and 1 exist because of ports = 3 but hold
    // no camera.
    EXPECT_EQ(SIM_ERROR_NO_CAMERA, sim.ReadRegister(0, 44, &value)) << "port 0 of this copy is empty";
    EXPECT_FALSE(SimInspector("clsernotloaded.dll").Bound());
    port.clSerialClose(ref);

    // The trace name in the .ini is relative, and the file is expected beside the .ini rather than
    // in the working directory.
    std::string trace = ReadFileText(folder.Path() + "\\clserbit-trace.txt");
    EXPECT_NE(std::string::npos, trace.find("port 2: write register 44 = 2")) << trace;
}

TEST(ClsersimDll, BadConfigurationFileFallsBackToTheDefaultCameras)
{
    TestFolder folder;
    ASSERT_TRUE(folder.CopyLibrary("clsersim.dll", "clsersim.dll"));
    ASSERT_TRUE(folder.WriteText("clsersim.ini", "[port0]\nsensor_type = five\n"));
    HMODULE module = LoadLibraryA((folder.Path() + "\\clsersim.dll").c_str());
    ASSERT_NE(nullptr, module);
    SimInspector sim("clsersim.dll");
    ASSERT_TRUE(sim.Bound());
    char message[512];
    ASSERT_EQ(SIM_OK, sim.GetConfigurationMessage(message, sizeof message));
    EXPECT_NE(std::string::npos, std::string(message).find("clsersim.ini line 2: sensor_type must be a number"))
        << message;
    // A lone [port0] section would give one port, so a count of 2 shows that the whole default
    // configuration replaced the bad one.
    uint32_t ports = 0;
    EXPECT_EQ(SIM_OK, sim.GetPortCount(&ports));
    EXPECT_EQ(2u, ports);
    // Windows does not delete a DLL file that is still mapped, so the module is released before
    // the folder goes out of scope.
    FreeLibrary(module);
}

TEST(SimInspectorText, DifferenceShowsBothSidesFromTheFirstMismatch)
{
    EXPECT_EQ("", SimCompareWrites({{1, 2}}, {{1, 2}}));
    // Positions count from 0 and values print as two hex digits: the second pair differs, 10 (0A)
    // against 11 (0B), so position 1 is named. The lists also show the equal pair before it and
    // the surplus one after it.
    EXPECT_EQ("register writes differ at position 1\n  expected: 1=02 4=0A \n  actual:   1=02 4=0B 5=00 ",
              SimCompareWrites({{1, 2}, {4, 10}}, {{1, 2}, {4, 11}, {5, 0}}));
    EXPECT_EQ(2u, SimWritesOf({{8, 4}, {1, 0}, {8, 6}}, 8).size());
}

} // namespace
