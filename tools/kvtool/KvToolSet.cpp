// kvtool set, and the settings of kvtool serve: every assignment is checked before the camera is
// touched, each against the range the assignments before it give it, then all are applied in
// order. The driver writes each setting to the camera at once; only a failure the checks cannot
// foresee (the camera stops answering) leaves earlier ones applied, and the message then says
// exactly which took effect.
#include "KvTool.h"
#include "KvToolJson.h"

#include "KvNames.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {

// Formats the reason into outcome->message and returns code, so that the command line prints it
// and the local server answers with it.
int Refuse(KvToolSetOutcome* outcome, int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
int Refuse(KvToolSetOutcome* outcome, int code, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    outcome->code = code;
    outcome->message = message;
    return code;
}

struct Assignment {
    uint32_t id;
    std::string text;   // the value as given
    uint32_t value = 0; // the number (not used for RowMask)
};

// True when Period's least value follows `id`: the readout time of the active rows (ROI-Y0,
// ROI-Y1, ROIMode, RowMask) and the exposure mode. The camera computes it from timing constants
// of its own, so it is known only once those settings are made.
bool PeriodMinimumFollows(uint32_t id)
{
    return id == KV_PARAM_ROI_Y0 || id == KV_PARAM_ROI_Y1 || id == KV_PARAM_ROI_MODE || id == KV_PARAM_ROW_MASK ||
           id == KV_PARAM_EXP_MODE;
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
int ParseAssignments(const std::vector<KvToolAssignment>& given, std::vector<Assignment>* assignments,
                     KvToolSetOutcome* outcome)
{
    for (const KvToolAssignment& assignment : given) {
        const std::string& name = assignment.name;
        int id = KvParameterId(name.c_str());
        if (id < 0)
            return Refuse(outcome, kExitUsage,
                          "unknown parameter '%s' (kvtool get --help lists the names); nothing was applied",
                          name.c_str());
        Assignment a{static_cast<uint32_t>(id), assignment.value};
        if (KvParameterIsReadOnly(a.id))
            return Refuse(outcome, kExitUsage,
                          "%s is read only: the camera derives it from other settings; nothing was applied",
                          KvParameterName(a.id));
        // A NUL would end the text where the number is read: "1\0002" is no number, not 1.
        if (a.text.find('\0') != std::string::npos)
            return Refuse(outcome, kExitUsage, "the value of %s holds a NUL character; nothing was applied",
                          KvParameterName(a.id));
        if (a.id != KV_PARAM_ROW_MASK && !KvToolParseU32(a.text, &a.value)) {
            // Digits beyond 32 bits are a number, only one no parameter takes.
            bool digits = !a.text.empty() && a.text.find_first_not_of("0123456789") == std::string::npos;
            if (digits)
                return Refuse(outcome, kExitUsage,
                              "%s=%s is too large: no parameter takes a value above %u; nothing "
                              "was applied",
                              KvParameterName(a.id), a.text.c_str(), UINT32_MAX);
            return Refuse(outcome, kExitUsage, "'%s' is not a number for %s; nothing was applied", a.text.c_str(),
                          KvParameterName(a.id));
        }
        assignments->push_back(a);
    }
    return kExitOk;
}

// The checks that need the open camera but no write, so that a list is sent whole or not at all:
// row masks against the camera's rows, and each value against the range that the camera's
// present state and the assignments before it in the list give it. Exposure lies below Period, the
// one Period assigned before it or the present one; every other range but Period's is fixed for a
// camera, and a Period after an assignment that moves its least value is refused, that least
// value being unknown until the camera has it.
int CheckAgainstCamera(KvCameraHandle camera, const std::vector<Assignment>& assignments, uint32_t height,
                       uint8_t* mask, KvToolSetOutcome* outcome)
{
    const Assignment* period = nullptr;      // the last Period assigned so far
    const Assignment* movesPeriod = nullptr; // the first assignment that moves Period's least value
    for (size_t i = 0; i < assignments.size(); ++i) {
        const Assignment& a = assignments[i];
        if (a.id == KV_PARAM_ROW_MASK) {
            if (!KvToolParseRowMask(a.text, mask, height))
                return Refuse(outcome, kExitFailure,
                              "RowMask takes row ranges below %u, such as 0-99,200-299; nothing was applied", height);
        } else {
            if (a.id == KV_PARAM_PERIOD && movesPeriod != nullptr)
                return Refuse(outcome, kExitFailure,
                              "%s=%s comes after %s=%s: Period's least value follows the rows read and the "
                              "exposure mode, which the camera gives only once they are set; set %s first, then "
                              "Period; nothing was applied",
                              KvParameterName(a.id), a.text.c_str(), KvParameterName(movesPeriod->id),
                              movesPeriod->text.c_str(), KvParameterName(movesPeriod->id));
            uint32_t minimum = 0, maximum = 0;
            KvStatus status = KvGetParameterAttribute(camera, a.id, &minimum, &maximum);
            if (a.id == KV_PARAM_EXPOSURE && period != nullptr) {
                minimum = 1;
                maximum = period->value == 0 ? 0 : period->value - 1u;
                status = KV_SUCCESS;
            }
            if (status == KV_SUCCESS && (a.value < minimum || a.value > maximum))
                return Refuse(
                    outcome, kExitFailure, "%s=%s refused: the value must lie in %u..%u %s; nothing was applied",
                    KvParameterName(a.id), a.text.c_str(), minimum, maximum,
                    a.id == KV_PARAM_EXPOSURE && period != nullptr ? ("below Period=" + period->text).c_str() : "now");
        }
        if (a.id == KV_PARAM_PERIOD)
            period = &a;
        if (PeriodMinimumFollows(a.id) && movesPeriod == nullptr)
            movesPeriod = &a;
    }
    return kExitOk;
}

} // namespace

KvToolSetOutcome KvToolCheckAssignments(const std::vector<KvToolAssignment>& texts)
{
    KvToolSetOutcome outcome;
    std::vector<Assignment> assignments;
    ParseAssignments(texts, &assignments, &outcome);
    return outcome;
}

KvToolSetOutcome KvToolSetParameters(KvCameraHandle camera, const std::vector<KvToolAssignment>& texts)
{
    KvToolSetOutcome outcome;
    std::vector<Assignment> assignments;
    if (ParseAssignments(texts, &assignments, &outcome))
        return outcome;
    uint32_t height = KvToolCameraHeight(camera);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[height + 1]());
    if (CheckAgainstCamera(camera, assignments, height, mask.get(), &outcome))
        return outcome;

    outcome.applied = KvJson::object();
    for (size_t i = 0; i < assignments.size(); ++i) {
        const Assignment& a = assignments[i];
        KvStatus status = a.id == KV_PARAM_ROW_MASK ? KvToolSetRowMask(camera, mask.get())
                                                    : KvSetParameter(camera, static_cast<int32_t>(a.id), a.value, 0);
        if (status != KV_SUCCESS) {
            std::string reason = KvToolStatusText(status);
            if (status == KV_ERROR_INVALID_VALUE) {
                uint32_t minimum = 0, maximum = 0;
                KvGetParameterAttribute(camera, a.id, &minimum, &maximum);
                reason = "the value must lie in " + std::to_string(minimum) + ".." + std::to_string(maximum) +
                         " now; " + reason;
            }
            Refuse(&outcome, kExitFailure, "%s=%s refused: %s; applied before it: %s; not applied: %s",
                   KvParameterName(a.id), a.text.c_str(), reason.c_str(), ListAssignments(assignments, 0, i).c_str(),
                   ListAssignments(assignments, i, assignments.size()).c_str());
            return outcome;
        }
        // The value set, in decimal as get shows it, whatever form it was given in.
        outcome.applied[KvParameterName(a.id)] = a.id == KV_PARAM_ROW_MASK ? KvJson(a.text) : KvJson(a.value);
    }
    return outcome;
}

int KvToolSet(const KvToolOptions& options)
{
    if (options.args.size() < 2)
        return KvToolError(kExitUsage, "usage: kvtool set KEY NAME=VALUE...");
    // What no camera could accept is refused before discovery.
    std::vector<KvToolAssignment> texts;
    for (auto arg = options.args.begin() + 1; arg != options.args.end(); ++arg) {
        size_t eq = arg->find('=');
        if (eq == std::string::npos)
            return KvToolError(kExitUsage, "'%s' is not NAME=VALUE; nothing was applied", arg->c_str());
        texts.push_back({arg->substr(0, eq), arg->substr(eq + 1)});
    }
    KvToolSetOutcome outcome = KvToolCheckAssignments(texts);
    if (outcome.code != kExitOk)
        return KvToolError(outcome.code, "%s", outcome.message.c_str());

    KvToolCamera camera;
    if (int rc = KvToolOpen(options, options.args[0], &camera.handle))
        return rc;
    outcome = KvToolSetParameters(camera.handle, texts);
    if (outcome.code != kExitOk)
        return KvToolError(outcome.code, "%s", outcome.message.c_str());
    if (options.json) {
        KvToolPrintJson(KvJson{{"applied", outcome.applied}});
        return kExitOk;
    }
    for (auto item = outcome.applied.begin(); item != outcome.applied.end(); ++item)
        std::printf("%s = %s\n", item.key().c_str(),
                    item.value().is_string() ? item.value().get<std::string>().c_str() : item.value().dump().c_str());
    return kExitOk;
}
