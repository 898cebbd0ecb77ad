/*
 * Probes the ports of an already loaded serial DLL one after another and turns each outcome into a
 * line of text or a JSON object. KvToolProbePorts takes a port through open, baud rate, pause,
 * read and close, and stores the outcome as a word in DoctorPortReport::result. The text and JSON
 * functions call no DLL: they branch on that word, so a new outcome has to be added in the probe
 * and in both of them. The status field holds whichever call decided the outcome, so its meaning
 * depends on the word beside it.
 */
#include "KvToolDoctorPorts.h"

#include "ClProtocol.h"
#include "KvBaudRate.h"
#include "KvPortProbe.h"
#include "KvTool.h"
#include "OsPlatform.h"

#include <cstdio>
#include <cstring>

namespace {

// Discovery gives each camera a key of key base + port index with the index in the low 8 bits.
const uint32_t kMaxPortIndex = 255;
// Discovery's pause between setting the baud rate and the first frame.
const uint32_t kSettleMilliseconds = 100;

// The Camera Link status codes a serial DLL returns most often, in words.
std::string StatusText(int32_t status)
{
    struct Known {
        int32_t status;
        const char* text;
    };
// The # operator takes the argument before macro expansion, so the text is the constant's name as
// written here even if the constant is itself a macro.
#define KV_KNOWN(code)                                                                                                 \
    {                                                                                                                  \
        code, #code                                                                                                    \
    }
    static const Known kKnown[] = {
        KV_KNOWN(CL_ERR_BUFFER_TOO_SMALL), KV_KNOWN(CL_ERR_MANU_DOES_NOT_EXIST),
        KV_KNOWN(CL_ERR_PORT_IN_USE),      KV_KNOWN(CL_ERR_TIMEOUT),
        KV_KNOWN(CL_ERR_INVALID_INDEX),    KV_KNOWN(CL_ERR_INVALID_REFERENCE),
        KV_KNOWN(CL_ERR_ERROR_NOT_FOUND),  KV_KNOWN(CL_ERR_BAUD_RATE_NOT_SUPPORTED),
        KV_KNOWN(CL_ERR_OUT_OF_MEMORY),    KV_KNOWN(CL_ERR_FUNCTION_NOT_FOUND),
    };
#undef KV_KNOWN
    for (const Known& k : kKnown)
        if (k.status == status)
            return std::string(k.text) + " (" + std::to_string(status) + ")";
    // A status outside the table still reaches the user as its bare number.
    return "status " + std::to_string(status);
}

} // namespace

// Returns one report per port in index order, so the result has exactly portCount entries. A port
// that fails is recorded and the loop goes on to the next one.
std::vector<DoctorPortReport> KvToolProbePorts(CCLPort& dll, const char* fileName, uint32_t portCount,
                                               int32_t preferredBaudRate)
{
    std::vector<DoctorPortReport> reports;
    for (uint32_t index = 0; index < portCount; ++index) {
        DoctorPortReport report;
        report.index = index;
        // Index 256 would need a ninth bit and run into the key base, so a DLL that claims 300
        // ports gets 256 probed and 44 marked notProbed. Without clSerialInit every port ends
        // here, with status left at 0.
        if (index > kMaxPortIndex || !dll.IsBound(dll.clSerialInit)) {
            report.result = "notProbed";
            reports.push_back(report);
            continue;
        }
        // Starts as null so that a DLL which reports success without filling it in is told apart
        // below.
        hSerRef serialRef = nullptr;
        report.status = dll.clSerialInit(index, &serialRef);
        // Neither case has a usable reference, so the port is left without a close.
        if (report.status != CL_ERR_NO_ERR || serialRef == nullptr) {
            report.result = report.status != CL_ERR_NO_ERR ? "initFailed" : "noReference";
            reports.push_back(report);
            continue;
        }
        CLUINT32 supported = 0;
        // A rate is chosen only when the DLL can say which rates it supports. Otherwise the port
        // keeps the rate it opened with and baudRate stays 0.
        if (dll.IsBound(dll.clGetSupportedBaudRates) && dll.clGetSupportedBaudRates(serialRef, &supported) == 0) {
            report.baudRate = KvChooseBaudRate(supported, preferredBaudRate, KvBaudFallback::Discovery);
            if (dll.IsBound(dll.clSetBaudRate))
                dll.clSetBaudRate(serialRef, report.baudRate);
        }
        // Runs for each opened port, whether or not a rate was set, so four open ports add about
        // 400 ms.
        OsSleepMilliseconds(kSettleMilliseconds);
        // The block read first, for the reason of a failure; then discovery's own probe, which
        // reads it again and fills the descriptor exactly as discovery does.
        uint8_t block[CL_INFO_BLOCK_SIZE] = {};
        // Replaces the status of clSerialInit, which is known to be a success by now, with that of
        // the read.
        report.status = dll.ReadInfoBlock(serialRef, block);
        if (report.status == CL_PORT_FAILED)
            report.result = "wrongSignature";
        else if (report.status != CL_PORT_OK)
            report.result = "noAnswer";
        else if (ProbePort(dll, serialRef, index, fileName, &report.camera) != 0)
            report.result = "noAnswer"; // answered once, not the second time: an unsteady line
        else
            report.result = "camera";
        // Reached by every port that opened, whatever the read and the probe gave, so one port is
        // closed before the next is opened.
        if (dll.IsBound(dll.clSerialClose))
            dll.clSerialClose(serialRef);
        reports.push_back(report);
    }
    return reports;
}

std::string KvToolDescribePort(const DoctorPortReport& port)
{
    // Stays empty when no rate was recorded, so the sentences below simply lack the "at" part.
    char rate[48] = "";
    if (port.baudRate != 0)
        std::snprintf(rate, sizeof rate, " at %s", KvToolBaudText(static_cast<int32_t>(port.baudRate)).c_str());
    std::string head = "port " + std::to_string(port.index) + ": ";
    if (port.result == "camera") {
        char text[200];
        std::snprintf(text, sizeof text, "camera %u (class %u, variant %u, firmware %u), key %u%s",
                      port.camera.cameraNumber, port.camera.sensorClass, port.camera.sensorVariant,
                      port.camera.firmwareVersion, port.camera.cameraKey, rate);
        return head + text;
    }
    // Here the status is the one clSerialInit returned; under noAnswer it comes from the block
    // read.
    if (port.result == "initFailed")
        return head + "clSerialInit failed: " + StatusText(port.status);
    if (port.result == "noReference")
        return head + "clSerialInit succeeded but gave no serial reference: the driver passes over the port";
    if (port.result == "noAnswer")
        return head + "no answer" + rate + ": " + StatusText(port.status) +
               " (no camera on the port, or one that does not talk at this rate)";
    if (port.result == "wrongSignature")
        return head + "answered" + rate +
               " without the VINF signature of the information block (not a camera of the family, a garbled "
               "line), or the request could not be written";
    // What is left is notProbed. A result word unknown to the tests above would also get this
    // text.
    return head + "not probed (discovery probes ports 0 to 255 of a DLL with clSerialInit)";
}

KvJson KvToolPortJson(const DoctorPortReport& port)
{
    KvJson json = {{"index", port.index}, {"result", port.result}, {"baudRate", port.baudRate}};
    // Camera fields are written only for a camera and status only for the other results, so a
    // reader of the JSON must look at result before expecting either. For notProbed the status is
    // the default 0, not something the DLL returned.
    if (port.result != "camera") {
        json["status"] = port.status;
        return json;
    }
    json["cameraKey"] = port.camera.cameraKey;
    json["cameraNumber"] = port.camera.cameraNumber;
    json["sensorClass"] = port.camera.sensorClass;
    json["sensorVariant"] = port.camera.sensorVariant;
    json["firmwareVersion"] = port.camera.firmwareVersion;
    return json;
}
