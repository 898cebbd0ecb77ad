#include "GcXml.h"

#include "GcFeatureMap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::string GcEscape(const char* text)
{
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *p;
        }
    }
    return out;
}

std::string GcHex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Standard names are those of the standard feature naming; ours live in the custom name space.
const char* GcNameSpace(const GcFeature& f)
{
    return std::strcmp(f.category, "TorvikControl") == 0 ? "Custom" : "Standard";
}

// The register node behind a feature: its IntReg, or the Register or StringReg node itself.
std::string GcRegisterNode(const GcFeature& f)
{
    return f.type == GcNodeType::String || f.type == GcNodeType::Register ? f.name : std::string(f.name) + "Reg";
}

// invalidators: the register nodes whose change moves this register's value (a limit that
// follows another feature), so that an engine that caches drops its copy when they are written.
void GcAppendIntReg(std::string& xml, const std::string& name, uint32_t address, const char* access,
                    const std::vector<const GcFeature*>& invalidators = {})
{
    xml += "  <IntReg Name=\"" + name + "\">\n";
    xml += "    <Address>" + GcHex(address) + "</Address>\n";
    xml += "    <Length>4</Length>\n";
    xml += std::string("    <AccessMode>") + access + "</AccessMode>\n";
    xml += "    <pPort>Device</pPort>\n";
    // Values change behind the application's back (limits follow other features; commands).
    xml += "    <Cachable>NoCache</Cachable>\n";
    for (const GcFeature* f : invalidators)
        xml += "    <pInvalidator>" + GcRegisterNode(*f) + "</pInvalidator>\n";
    xml += "    <Sign>Unsigned</Sign>\n";
    xml += "    <Endianess>LittleEndian</Endianess>\n";
    xml += "  </IntReg>\n";
}

// A floating-point view of an integer node: the value is the register's, in the same unit.
void GcAppendConverter(std::string& xml, const std::string& name, const std::string& integerNode)
{
    xml += "  <Converter Name=\"" + name + "\">\n";
    xml += "    <FormulaTo>FROM</FormulaTo>\n";
    xml += "    <FormulaFrom>TO</FormulaFrom>\n";
    xml += "    <pValue>" + integerNode + "</pValue>\n";
    xml += "  </Converter>\n";
}

// The value register and, with limits, the minimum and maximum registers of an integer feature.
void GcAppendRegisters(std::string& xml, const GcFeature& f, const char* access)
{
    GcAppendIntReg(xml, GcRegisterNode(f), f.address, access);
    if (GcHasLimits(f)) {
        const std::vector<const GcFeature*> follows = GcLimitsFollow(f);
        GcAppendIntReg(xml, std::string(f.name) + "Min", f.address + GC_MIN_OFFSET, "RO", follows);
        GcAppendIntReg(xml, std::string(f.name) + "Max", f.address + GC_MAX_OFFSET, "RO", follows);
    }
}

void GcAppendHeader(std::string& xml, const GcFeature& f, const char* element)
{
    xml += std::string("  <") + element + " Name=\"" + f.name + "\" NameSpace=\"" + GcNameSpace(f) + "\">\n";
    xml += "    <ToolTip>" + GcEscape(f.description) + "</ToolTip>\n";
}

void GcAppendFeature(std::string& xml, const GcFeature& f)
{
    const std::string reg = std::string(f.name) + "Reg";
    const char* access = f.access == GcAccess::ReadWrite ? "RW" : "RO";
    switch (f.type) {
    case GcNodeType::Integer:
        GcAppendHeader(xml, f, "Integer");
        xml += "    <pValue>" + reg + "</pValue>\n";
        if (GcHasLimits(f)) {
            xml += std::string("    <pMin>") + f.name + "Min</pMin>\n";
            xml += std::string("    <pMax>") + f.name + "Max</pMax>\n";
        }
        if (f.unit[0] != '\0')
            xml += std::string("    <Unit>") + f.unit + "</Unit>\n";
        xml += "  </Integer>\n";
        GcAppendRegisters(xml, f, access);
        break;
    case GcNodeType::Float:
        // The naming convention's type over the camera's integer register, through converters
        // (value and limits), in the register's unit.
        GcAppendHeader(xml, f, "Float");
        xml += "    <pValue>" + reg + "Float</pValue>\n";
        if (GcHasLimits(f)) {
            xml += std::string("    <pMin>") + f.name + "MinFloat</pMin>\n";
            xml += std::string("    <pMax>") + f.name + "MaxFloat</pMax>\n";
        }
        if (f.unit[0] != '\0')
            xml += std::string("    <Unit>") + f.unit + "</Unit>\n";
        xml += "    <Representation>Linear</Representation>\n";
        xml += "  </Float>\n";
        GcAppendConverter(xml, reg + "Float", reg);
        if (GcHasLimits(f)) {
            GcAppendConverter(xml, std::string(f.name) + "MinFloat", std::string(f.name) + "Min");
            GcAppendConverter(xml, std::string(f.name) + "MaxFloat", std::string(f.name) + "Max");
        }
        GcAppendRegisters(xml, f, access);
        break;
    case GcNodeType::Enumeration: {
        GcAppendHeader(xml, f, "Enumeration");
        for (const GcEnumEntry& entry : GcEnumEntries(f)) {
            xml += "    <EnumEntry Name=\"" + entry.name + "\" NameSpace=\"Standard\">\n";
            xml += "      <Value>" + std::to_string(entry.value) + "</Value>\n";
            xml += "    </EnumEntry>\n";
        }
        xml += "    <pValue>" + reg + "</pValue>\n";
        xml += "  </Enumeration>\n";
        GcAppendIntReg(xml, reg, f.address, access);
        break;
    }
    case GcNodeType::Command:
        GcAppendHeader(xml, f, "Command");
        xml += "    <pValue>" + reg + "</pValue>\n";
        xml += "    <CommandValue>1</CommandValue>\n";
        xml += "  </Command>\n";
        GcAppendIntReg(xml, reg, f.address, "RW");
        break;
    case GcNodeType::String:
    case GcNodeType::Register:
        GcAppendHeader(xml, f, f.type == GcNodeType::String ? "StringReg" : "Register");
        xml += "    <Address>" + GcHex(f.address) + "</Address>\n";
        xml += "    <Length>" + std::to_string(f.width) + "</Length>\n";
        xml += std::string("    <AccessMode>") + access + "</AccessMode>\n";
        xml += "    <pPort>Device</pPort>\n";
        xml += "    <Cachable>NoCache</Cachable>\n";
        xml += std::string("  </") + (f.type == GcNodeType::String ? "StringReg" : "Register") + ">\n";
        break;
    }
}

} // namespace

std::string GcXmlId()
{
    return std::string("SchemaVersion.") + GC_SCHEMA_VERSION + "@" + GC_VENDOR_NAME + "#" + GC_FAMILY_NAME +
           "@XMLVersion." + GC_XML_VERSION;
}

std::string GcMakeXml()
{
    size_t count = 0;
    const GcFeature* features = GcFeatures(&count);

    std::vector<std::string> categories;
    for (size_t i = 0; i < count; ++i) {
        bool seen = false;
        for (const std::string& c : categories)
            seen = seen || c == features[i].category;
        if (!seen)
            categories.push_back(features[i].category);
    }

    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    xml += std::string("<RegisterDescription ModelName=\"") + GC_FAMILY_NAME + "\" VendorName=\"" + GC_VENDOR_NAME +
           "\" ToolTip=\"Torvik high-speed cameras over the Camera Link serial line\""
           " StandardNameSpace=\"None\" SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\""
           " SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" MinorVersion=\"1\" SubMinorVersion=\"0\""
           " ProductGuid=\"6b1f3c2e-7d4a-4e55-9a61-2f0c8d9e4b10\" VersionGuid=\"5f3c9e21-8a47-4d6b-b0e2-7c1d4a96e318\""
           " xmlns=\"http://www.genicam.org/GenApi/Version_1_1\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1"
           " http://www.genicam.org/GenApi/GenApiSchema_Version_1_1.xsd\">\n";
    xml += "  <Category Name=\"Root\" NameSpace=\"Standard\">\n";
    for (const std::string& c : categories)
        xml += "    <pFeature>" + c + "</pFeature>\n";
    xml += "  </Category>\n";
    for (const std::string& c : categories) {
        xml += "  <Category Name=\"" + c + "\" NameSpace=\"" + (c == "TorvikControl" ? "Custom" : "Standard") + "\">\n";
        for (size_t i = 0; i < count; ++i)
            if (c == features[i].category)
                xml += std::string("    <pFeature>") + features[i].name + "</pFeature>\n";
        xml += "  </Category>\n";
    }
    for (size_t i = 0; i < count; ++i)
        GcAppendFeature(xml, features[i]);
    xml += "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n";
    xml += "</RegisterDescription>\n";
    return xml;
}
