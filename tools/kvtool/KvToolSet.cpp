// kvtool set: every assignment is checked before the camera is touched, then applied in order.
// The driver writes each setting to the camera at once, so a refusal in the middle of the list
// leaves the earlier ones applied; the checks up front keep that to what cannot be known before,
// and the message then says exactly which assignments took effect.
#include "KvTool.h"
#include "KvToolJson.h"

#include "KvNames.h"

#include <cstdio>
#include <memory>

namespace {

struct Assignment {
    uint32_t id;
    std::string text;   // the value as given
    uint32_t value = 0; // the number (not used for RowMask)
};

// True when the present range of `id` follows the value of `other`: Exposure lies below Period,
// and Period's minimum follows the readout time of the active rows (ROI-Y0, ROI-Y1, ROIMode,
// RowMask) and the exposure mode. Every other range is fixed for a camera.
bool RangeFollows(uint32_t id, uint32_t other)
{
    if (id == KV_PARAM_EXPOSURE)
        return other == KV_PARAM_PERIOD || RangeFollows(KV_PARAM_PERIOD, other);
    if (id == KV_PARAM_PERIOD)
        return other == KV_PARAM_ROI_Y0 || other == KV_PARAM_ROI_Y1 || other == KV_PARAM_ROI_MODE ||
               other == KV_PARAM_ROW_MASK || other == KV_PARAM_EXP_MODE;
    return false;
}

// "Gain=2, Period=20000", or "none".
std::string ListAssignments(const std::vector<Assignment>& assignments, size_t first, size_t last)
{
    std::string text;
    for (size_t i = first; i < last; ++i)
        text +=
            (text.empty() ? "" : ", ") + std::string(KvParameterName(assignments[i].id)) + "=" + assignments[i].text;
    return text.empty() ? "none" : text;
}

// Names, numbers and read-only parameters: what no camera could accept (exit 2).
int ParseAssignments(const KvToolOptions& options, std::vector<Assignment>* assignments)
{
    for (size_t i = 1; i < options.args.size(); ++i) {
        const std::string& assignment = options.args[i];
        size_t eq = assignment.find('=');
        if (eq == std::string::npos)
            return KvToolError(kExitUsage, "'%s' is not NAME=VALUE; nothing was applied", assignment.c_str());
        std::string name = assignment.substr(0, eq);
        int id = KvParameterId(name.c_str());
        if (id < 0)
            return KvToolError(kExitUsage,
                               "unknown parameter '%s' (kvtool get --help lists the names); nothing was applied",
                               name.c_str());
        Assignment a{static_cast<uint32_t>(id), assignment.substr(eq + 1)};
        if (KvParameterIsReadOnly(a.id))
            return KvToolError(kExitUsage,
                               "%s is read only: the camera derives it from other settings; nothing was applied",
                               KvParameterName(a.id));
        if (a.id != KV_PARAM_ROW_MASK && !KvToolParseU32(a.text, &a.value)) {
            // Digits beyond 32 bits are a number, only one no parameter takes.
            bool digits = !a.text.empty() && a.text.find_first_not_of("0123456789") == std::string::npos;
            if (digits)
                return KvToolError(kExitUsage,
                                   "%s=%s is too large: no parameter takes a value above %u; nothing "
                                   "was applied",
                                   KvParameterName(a.id), a.text.c_str(), UINT32_MAX);
            return KvToolError(kExitUsage, "'%s' is not a number for %s; nothing was applied", a.text.c_str(),
                               KvParameterName(a.id));
        }
        assignments->push_back(a);
    }
    return kExitOk;
}

// The checks that need the open camera but no write: row masks against the camera's rows, and
// each value against its present range unless an earlier assignment of the list moves it.
int CheckAgainstCamera(KvCameraHandle camera, const std::vector<Assignment>& assignments, uint32_t height,
                       uint8_t* mask)
{
    for (size_t i = 0; i < assignments.size(); ++i) {
        const Assignment& a = assignments[i];
        if (a.id == KV_PARAM_ROW_MASK) {
            if (!KvToolParseRowMask(a.text, mask, height))
                return KvToolError(kExitFailure,
                                   "RowMask takes row ranges below %u, such as 0-99,200-299; nothing was applied",
                                   height);
            continue;
        }
        bool moved = false;
        for (size_t j = 0; j < i; ++j)
            moved = moved || RangeFollows(a.id, assignments[j].id);
        uint32_t minimum = 0, maximum = 0;
        if (moved || KvGetParameterAttribute(camera, a.id, &minimum, &maximum) != KV_SUCCESS)
            continue;
        if (a.value < minimum || a.value > maximum)
            return KvToolError(kExitFailure, "%s=%s refused: the value must lie in %u..%u now; nothing was applied",
                               KvParameterName(a.id), a.text.c_str(), minimum, maximum);
    }
    return kExitOk;
}

} // namespace

int KvToolSet(const KvToolOptions& options)
{
    if (options.args.size() < 2)
        return KvToolError(kExitUsage, "usage: kvtool set KEY NAME=VALUE...");
    std::vector<Assignment> assignments;
    if (int rc = ParseAssignments(options, &assignments))
        return rc;

    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    uint32_t height = KvToolCameraHeight(camera.handle);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[height + 1]());
    if (int rc = CheckAgainstCamera(camera.handle, assignments, height, mask.get()))
        return rc;

    for (size_t i = 0; i < assignments.size(); ++i) {
        const Assignment& a = assignments[i];
        KvStatus status = a.id == KV_PARAM_ROW_MASK
                              ? KvToolSetRowMask(camera.handle, mask.get())
                              : KvSetParameter(camera.handle, static_cast<int32_t>(a.id), a.value, 0);
        if (status != KV_SUCCESS) {
            std::string reason = KvToolStatusText(status);
            if (status == KV_ERROR_INVALID_VALUE) {
                uint32_t minimum = 0, maximum = 0;
                KvGetParameterAttribute(camera.handle, a.id, &minimum, &maximum);
                reason = "the value must lie in " + std::to_string(minimum) + ".." + std::to_string(maximum) +
                         " now; " + reason;
            }
            return KvToolError(kExitFailure, "%s=%s refused: %s; applied before it: %s; not applied: %s",
                               KvParameterName(a.id), a.text.c_str(), reason.c_str(),
                               ListAssignments(assignments, 0, i).c_str(),
                               ListAssignments(assignments, i, assignments.size()).c_str());
        }
        // The value set, in decimal as get shows it, whatever form it was given in.
        if (!options.json)
            std::printf("%s = %s\n", KvParameterName(a.id),
                        a.id == KV_PARAM_ROW_MASK ? a.text.c_str() : std::to_string(a.value).c_str());
    }
    if (options.json) {
        KvJson applied = KvJson::object();
        for (const Assignment& a : assignments)
            applied[KvParameterName(a.id)] = a.id == KV_PARAM_ROW_MASK ? KvJson(a.text) : KvJson(a.value);
        KvToolPrintJson(KvJson{{"applied", applied}});
    }
    return kExitOk;
}
