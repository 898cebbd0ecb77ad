#include "GcFeatureDoc.h"

#include "GcFeatureMap.h"

#include <cstdio>

namespace {

const char* GcTypeName(GcNodeType type)
{
    switch (type) {
    case GcNodeType::Integer: return "Integer";
    case GcNodeType::Float: return "Float (Converter over its IntReg)";
    case GcNodeType::Enumeration: return "Enumeration";
    case GcNodeType::Command: return "Command";
    case GcNodeType::String: return "StringReg";
    case GcNodeType::Register: return "Register";
    }
    return "";
}

} // namespace

std::string GcFeatureTableMarkdown()
{
    std::string text = "| Feature | Category | Type | Access | Address | Bytes | Unit | Driver call |\n"
                       "|---|---|---|---|---|---|---|---|\n";
    size_t count = 0;
    const GcFeature* features = GcFeatures(&count);
    for (size_t i = 0; i < count; ++i) {
        const GcFeature& f = features[i];
        char address[64];
        if (GcHasLimits(f))
            std::snprintf(address, sizeof address, "0x%04X (min +4, max +8)", f.address);
        else
            std::snprintf(address, sizeof address, "0x%04X", f.address);
        std::string type = GcTypeName(f.type);
        if (f.type == GcNodeType::Enumeration)
            type += std::string(" (") + f.enumEntries + ")";
        text += std::string("| ") + f.name + " | " + f.category + " | " + type + " | " +
                (f.access == GcAccess::ReadWrite ? "RW" : "RO") + " | " + address + " | " + std::to_string(f.width) +
                " | " + f.unit + " | `" + f.kvCall + "` |\n";
    }
    return text;
}
