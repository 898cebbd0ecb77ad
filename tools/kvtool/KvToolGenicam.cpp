// kvtool genicam: the camera as a GenICam application sees it through the CLProtocol library:
// its GenApi XML, and features read and written by name through the library's register map, the
// driver calls served by the exports on an open camera. Support reproduces with it what an
// application did.
#include "GcCameraCalls.h"
#include "GcErrorText.h"
#include "GcFeatureMap.h"
#include "GcRegisters.h"
#include "GcXml.h"
#include "KvTool.h"
#include "KvToolOutputFiles.h"
#include "KvCLProtocol.h"
#include "ClProtocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The register map's driver calls on a camera handle, through the exports.
class KvToolExportCalls : public GcCameraCalls {
public:
    explicit KvToolExportCalls(KvCameraHandle camera) : m_camera(camera) {}
    KvStatus GetParameterAttribute(uint32_t id, uint32_t* minimum, uint32_t* maximum) override
    {
        return KvGetParameterAttribute(m_camera, id, minimum, maximum);
    }
    KvStatus GetParameter(uint32_t id, void* value) override { return KvGetParameter(m_camera, id, value, nullptr); }
    KvStatus SetParameter(int32_t id, uint32_t value, uint32_t valueHigh) override
    {
        return KvSetParameter(m_camera, id, value, valueHigh);
    }
    KvStatus SendCommand(int32_t command) override { return KvSendCommand(m_camera, command); }
    KvStatus GetCameraInfo(int32_t item, int32_t* value) override
    {
        int32_t second = 0;
        return KvGetCameraInfo(m_camera, item, value, &second);
    }
    KvStatus GetStatus(int32_t* status) override { return KvGetStatus(m_camera, status); }

private:
    KvCameraHandle m_camera;
};

std::string KvToolGcStatus(int32_t status)
{
    const char* text = GcErrorText(status);
    return std::to_string(status) + " (" + (text != nullptr ? text : "unknown status") + ")";
}

// The value of an enumeration entry by its name, and the name of a value (the number when none).
bool KvToolEnumValue(const GcFeature& f, const std::string& name, uint32_t* value)
{
    for (const GcEnumEntry& entry : GcEnumEntries(f))
        if (entry.name == name) {
            *value = entry.value;
            return true;
        }
    return false;
}

std::string KvToolEnumName(const GcFeature& f, uint32_t value)
{
    for (const GcEnumEntry& entry : GcEnumEntries(f))
        if (entry.value == value)
            return entry.name;
    return std::to_string(value);
}

int KvToolGenicamXml(const KvToolOptions& options)
{
    if (options.args.size() != 2)
        return KvToolError(kExitUsage, "usage: kvtool genicam xml FILE");
    std::string text;
    const bool replace = KvToolFlag(options, "replace", &text);
    const std::string& path = options.args[1];
    std::string error = KvToolWholeFileProblem(path, replace, {});
    if (!error.empty())
        return KvToolError(kExitFailure, "%s; nothing was written", error.c_str());
    const std::string xml = GcMakeXml();
    if (!KvToolWriteWholeFile(path, xml.data(), xml.size(), replace, &error))
        return KvToolError(kExitFailure, "%s", error.c_str());
    return kExitOk;
}

int KvToolGenicamGet(const KvToolOptions& options)
{
    if (options.args.size() < 3)
        return KvToolError(kExitUsage, "usage: kvtool genicam get KEY FEATURE...");
    std::vector<const GcFeature*> features;
    for (size_t i = 2; i < options.args.size(); ++i) {
        const GcFeature* f = GcFindFeature(options.args[i].c_str());
        if (f == nullptr)
            return KvToolError(kExitUsage, "unknown feature '%s' (docs/genicam.md lists them)",
                               options.args[i].c_str());
        if (f->type == GcNodeType::Command)
            return KvToolError(kExitUsage, "'%s' is a command: kvtool genicam set KEY %s=1", f->name, f->name);
        features.push_back(f);
    }
    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[1], &camera.handle))
        return rc;
    KvToolExportCalls calls(camera.handle);
    const uint32_t height = KvToolCameraHeight(camera.handle);
    int rc = kExitOk;
    for (const GcFeature* f : features) {
        std::vector<uint8_t> bytes(f->width + 1, 0);
        const int32_t status = GcReadRegister(calls, f->address, bytes.data(), f->width);
        if (status != CL_ERR_NO_ERR) {
            std::printf("%-22s (%s)\n", f->name, KvToolGcStatus(status).c_str());
            rc = kExitFailure;
            continue;
        }
        std::string shown;
        if (f->type == GcNodeType::String)
            shown = reinterpret_cast<const char*>(bytes.data());
        else if (f->type == GcNodeType::Register)
            shown = KvToolDescribeRowMask(bytes.data(), height);
        else if (f->type == GcNodeType::Enumeration)
            shown = KvToolEnumName(*f, ClGetLe32(bytes.data()));
        else
            shown = std::to_string(ClGetLe32(bytes.data()));
        std::printf("%-22s %s%s%s\n", f->name, shown.c_str(), f->unit[0] != '\0' ? " " : "", f->unit);
    }
    return rc;
}

// "FEATURE=VALUE refused: STATUS (TEXT)", with the feature's present range where it has one.
std::string KvToolRefusal(GcCameraCalls& calls, const GcFeature& f, const std::string& text, int32_t status)
{
    std::string message = std::string(f.name) + "=" + text + " refused: " + KvToolGcStatus(status);
    uint8_t minimum[4] = {};
    uint8_t maximum[4] = {};
    if (status == CLP_ERR_VALUE_REFUSED && GcHasLimits(f) &&
        GcReadRegister(calls, f.address + GC_MIN_OFFSET, minimum, 4) == CL_ERR_NO_ERR &&
        GcReadRegister(calls, f.address + GC_MAX_OFFSET, maximum, 4) == CL_ERR_NO_ERR)
        message += "; its present range is " + std::to_string(ClGetLe32(minimum)) + ".." +
                   std::to_string(ClGetLe32(maximum)) + (f.unit[0] != '\0' ? " " : "") + f.unit;
    else if (status == CLP_ERR_VALUE_REFUSED && f.type == GcNodeType::Command)
        message += "; a command takes 1";
    return message;
}

int KvToolGenicamSet(const KvToolOptions& options)
{
    if (options.args.size() < 3)
        return KvToolError(kExitUsage, "usage: kvtool genicam set KEY FEATURE=VALUE...");
    struct Assignment {
        const GcFeature* feature;
        std::string text;
        uint32_t value;
        std::vector<uint8_t> bytes; // what the register is written with
    };
    std::vector<Assignment> assignments;
    for (size_t i = 2; i < options.args.size(); ++i) {
        const std::string& arg = options.args[i];
        const size_t eq = arg.find('=');
        const GcFeature* f = eq == std::string::npos ? nullptr : GcFindFeature(arg.substr(0, eq).c_str());
        if (f == nullptr)
            return KvToolError(kExitUsage, "'%s' is not FEATURE=VALUE with a known feature", arg.c_str());
        if (f->access == GcAccess::ReadOnly)
            return KvToolError(kExitUsage, "%s is read only", f->name);
        Assignment a{f, arg.substr(eq + 1), 0, {}};
        const bool parsed = f->type == GcNodeType::Register ||
                            (f->type == GcNodeType::Enumeration && KvToolEnumValue(*f, a.text, &a.value)) ||
                            KvToolParseU32(a.text, &a.value);
        if (!parsed)
            return KvToolError(kExitUsage, "%s: '%s' is not a value of it%s", f->name, a.text.c_str(),
                               f->type == GcNodeType::Float ? " (whole microseconds)" : "");
        assignments.push_back(a);
    }
    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[1], &camera.handle))
        return rc;
    KvToolExportCalls calls(camera.handle);
    const uint32_t height = KvToolCameraHeight(camera.handle);
    // Every assignment is checked against the camera's present state before any is sent, as
    // kvtool set does: a refused one leaves the camera as it was. Only one whose range follows an
    // earlier assignment of the same command (OffsetY after Height, ExposureTime after
    // AcquisitionFramePeriod) waits for its turn, since its range is known only then; if it is
    // refused then, the message names the assignments already applied.
    std::vector<const GcFeature*> assigned;
    for (Assignment& a : assignments) {
        if (a.feature->type == GcNodeType::Register) {
            a.bytes.assign(GC_ROW_MASK_BYTES, 0);
            if (!KvToolParseRowMask(a.text, a.bytes.data(), height))
                return KvToolError(kExitUsage, "%s: '%s' is not row ranges below %u; nothing was sent", a.feature->name,
                                   a.text.c_str(), height);
        } else {
            a.bytes.assign(4, 0);
            ClPutLe32(a.value, a.bytes.data());
        }
        bool follows = false;
        for (const GcFeature* f : GcLimitsFollow(*a.feature))
            follows = follows || std::find(assigned.begin(), assigned.end(), f) != assigned.end();
        assigned.push_back(a.feature);
        if (follows)
            continue;
        const int32_t status = GcCheckRegisterWrite(calls, a.feature->address, a.bytes.data(), a.bytes.size());
        if (status != CL_ERR_NO_ERR) {
            // A range that a later assignment of the command moves: that one goes first.
            std::string hint;
            const std::vector<const GcFeature*> moves = GcLimitsFollow(*a.feature);
            for (const Assignment& later : assignments)
                if (hint.empty() && &later > &a && std::find(moves.begin(), moves.end(), later.feature) != moves.end())
                    hint = std::string(" (its range follows ") + later.feature->name + ": assign " +
                           later.feature->name + " first)";
            return KvToolError(kExitFailure, "%s%s; nothing was sent",
                               KvToolRefusal(calls, *a.feature, a.text, status).c_str(), hint.c_str());
        }
    }
    std::string applied;
    for (const Assignment& a : assignments) {
        const int32_t status = GcWriteRegister(calls, a.feature->address, a.bytes.data(), a.bytes.size());
        if (status != CL_ERR_NO_ERR)
            return KvToolError(kExitFailure, "%s; %s", KvToolRefusal(calls, *a.feature, a.text, status).c_str(),
                               applied.empty() ? "nothing was sent" : ("applied before it: " + applied).c_str());
        applied += (applied.empty() ? "" : ", ") + std::string(a.feature->name) + "=" + a.text;
    }
    return kExitOk;
}

} // namespace

int KvToolGenicam(const KvToolOptions& options)
{
    const std::string what = options.args.empty() ? "" : options.args[0];
    if (what == "xml")
        return KvToolGenicamXml(options);
    if (what == "get")
        return KvToolGenicamGet(options);
    if (what == "set")
        return KvToolGenicamSet(options);
    return KvToolError(kExitUsage, "usage: kvtool genicam xml FILE | get KEY FEATURE... | set KEY FEATURE=VALUE...");
}
