#include "GcTestRig.h"

#include "ClSerialApi.h"
#include "ClProtocol.h"
#include "GcFeatureMap.h"
#include "OsPlatform.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

namespace {

template <typename Fn>
void GcBind(void* module, const char* name, Fn& slot, bool& bound)
{
    slot = reinterpret_cast<Fn>(OsFindSymbol(module, name));
    bound = bound && slot != nullptr;
}

const char kGrabberIni[] = "[device]\n"
                           "ports = 6\n"
                           "[port0]\n"
                           "camera = class2\n"
                           "camera_number = 920001\n"
                           "firmware_version = 20\n"
                           "[port1]\n"
                           "camera = none\n"
                           "[port2]\n"
                           "camera = class1\n"
                           "camera_number = 920003\n"
                           "firmware_version = 8\n"
                           "[port3]\n"
                           "camera = class2\n"
                           "faults = wrong_signature\n"
                           "[port4]\n"
                           "camera = class2\n"
                           "faults = short_answer\n"
                           "[port5]\n"
                           "camera = class2\n"
                           "faults = long_answer\n";

} // namespace

GcLibrary::GcLibrary(const std::string& path)
{
    module = OsLoadLibrary(path.c_str());
    bound = module != nullptr;
    if (!bound)
        return;
    GcBind(module, "clpInitLib", InitLib, bound);
    GcBind(module, "clpCloseLib", CloseLib, bound);
    GcBind(module, "clpGetShortDeviceIDTemplates", GetShortDeviceIDTemplates, bound);
    GcBind(module, "clpProbeDevice", ProbeDevice, bound);
    GcBind(module, "clpGetXMLIDs", GetXMLIDs, bound);
    GcBind(module, "clpGetXMLDescription", GetXMLDescription, bound);
    GcBind(module, "clpReadRegister", ReadRegister, bound);
    GcBind(module, "clpWriteRegister", WriteRegister, bound);
    GcBind(module, "clpContinueWriteRegister", ContinueWriteRegister, bound);
    GcBind(module, "clpGetParam", GetParam, bound);
    GcBind(module, "clpSetParam", SetParam, bound);
    GcBind(module, "clpGetErrorText", GetErrorText, bound);
    GcBind(module, "clpDisconnect", Disconnect, bound);
    GcBind(module, "clpGetCLProtocolVersion", GetCLProtocolVersion, bound);
}

GcLibrary::~GcLibrary()
{
    if (module != nullptr) {
        if (CloseLib != nullptr)
            CloseLib();
        OsFreeLibrary(module);
    }
}

GcSerialLine::GcSerialLine(void* serialLibrary, uint32_t port) : m_library(serialLibrary)
{
    auto init = reinterpret_cast<PFN_clSerialInit>(OsFindSymbol(m_library, "clSerialInit"));
    if (init == nullptr || init(port, &m_ref) != CL_ERR_NO_ERR)
        m_ref = nullptr;
}

GcSerialLine::~GcSerialLine()
{
    auto close = reinterpret_cast<PFN_clSerialClose>(OsFindSymbol(m_library, "clSerialClose"));
    if (m_ref != nullptr && close != nullptr)
        close(m_ref);
}

CLINT32 GcSerialLine::clSerialRead(CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeOut)
{
    auto read = reinterpret_cast<PFN_clSerialRead>(OsFindSymbol(m_library, "clSerialRead"));
    return read(m_ref, buffer, bufferSize, serialTimeOut);
}

CLINT32 GcSerialLine::clSerialWrite(CLINT8* buffer, CLUINT32* bufferSize, CLUINT32 serialTimeOut)
{
    ++writes;
    if (failWrites != 0)
        return failWrites;
    auto write = reinterpret_cast<PFN_clSerialWrite>(OsFindSymbol(m_library, "clSerialWrite"));
    return write(m_ref, buffer, bufferSize, serialTimeOut);
}

CLINT32 GcSerialLine::clGetSupportedBaudRates(CLUINT32* baudRates)
{
    auto rates = reinterpret_cast<PFN_clGetSupportedBaudRates>(OsFindSymbol(m_library, "clGetSupportedBaudRates"));
    return rates(m_ref, baudRates);
}

CLINT32 GcSerialLine::clSetBaudRate(CLUINT32 baudRate)
{
    auto set = reinterpret_cast<PFN_clSetBaudRate>(OsFindSymbol(m_library, "clSetBaudRate"));
    return set(m_ref, baudRate);
}

GcRig::GcRig(const char* grabberIni)
{
    const std::string sim = LibraryFileName("clsergc");
    if (!m_folder.CopyLibrary(LibraryFileName("clsersim"), sim) ||
        !m_folder.WriteText(SimConfigurationFileName(sim), grabberIni != nullptr ? grabberIni : kGrabberIni))
        return;
    m_sim = OsLoadLibrary(m_folder.PathOf(sim).c_str());
    m_inspector.reset(new SimInspector(m_folder.PathOf(sim)));
    m_library.reset(new GcLibrary(TestProgramFolder() + kOsPathSeparator + LibraryFileName("TorvikCLProtocol")));
}

GcRig::~GcRig()
{
    m_library.reset(); // closes what a failed test left connected, while the camera is still loaded
    if (m_sim != nullptr)
        OsFreeLibrary(m_sim);
}

bool GcRig::Ready() const
{
    return m_sim != nullptr && m_inspector != nullptr && m_inspector->Bound() && m_library != nullptr &&
           m_library->Bound();
}

uint32_t GcRig::Connect(GcSerialLine& line)
{
    CLINT8 id[128] = {};
    CLUINT32 size = sizeof id;
    CLUINT32 cookie = 0;
    const CLINT32 status = m_library->ProbeDevice(&line, "Torvik#KV", id, &size, &cookie, 1000);
    EXPECT_EQ(CL_ERR_NO_ERR, status);
    return status == CL_ERR_NO_ERR ? cookie : 0;
}

CLINT32 GcWriteFeature(GcLibrary& library, GcSerialLine& line, uint32_t cookie, const char* feature, uint32_t value)
{
    const GcFeature* f = GcFindFeature(feature);
    if (f == nullptr)
        return CLP_ERR_INVALID_ADDRESS;
    uint8_t bytes[4];
    ClPutLe32(value, bytes);
    return library.WriteRegister(&line, cookie, f->address, reinterpret_cast<const CLINT8*>(bytes), 4, 1000);
}
