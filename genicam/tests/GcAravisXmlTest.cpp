// The GenApi description as an engine we did not write reads it: Aravis parses it, finds every
// feature of the table under its category with the documented node type and access, reads the
// texts the driver gives; and the file follows the GenApi schema as Aravis's validator reads it.
#include "GcAravisDevice.h"
#include "GcFeatureMap.h"
#include "GcTestRig.h"
#include "GcXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool GcHasNodeType(ArvGcNode* node, GcNodeType type)
{
    switch (type) {
    case GcNodeType::Integer: return ARV_IS_GC_INTEGER_NODE(node);
    case GcNodeType::Float: return ARV_IS_GC_FLOAT_NODE(node);
    case GcNodeType::Enumeration: return ARV_IS_GC_ENUMERATION(node);
    case GcNodeType::Command: return ARV_IS_GC_COMMAND(node);
    case GcNodeType::String: return ARV_IS_GC_STRING_REG_NODE(node);
    case GcNodeType::Register: return ARV_IS_GC_REGISTER_NODE(node);
    }
    return false;
}

TEST(GcAravisXml, EveryFeatureIsReachableWithItsTypeAndAccess)
{
    GcRig rig;
    ASSERT_TRUE(rig.Ready());
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    const uint32_t cookie = rig.Connect(line);
    ASSERT_NE(0u, cookie);
    ArvDevice* device = GcNewAravisDevice(&rig.Library(), &line, cookie);
    const std::string xml = GcMakeXml();
    ArvGc* gc = arv_gc_new(device, xml.data(), xml.size());
    ASSERT_NE(nullptr, gc);

    size_t count = 0;
    const GcFeature* features = GcFeatures(&count);
    for (size_t i = 0; i < count; ++i) {
        const GcFeature& f = features[i];
        SCOPED_TRACE(f.name);
        ArvGcNode* node = arv_gc_get_node(gc, f.name);
        ASSERT_NE(nullptr, node);
        EXPECT_TRUE(GcHasNodeType(node, f.type));
        const ArvGcAccessMode expected =
            f.access == GcAccess::ReadWrite ? ARV_GC_ACCESS_MODE_RW : ARV_GC_ACCESS_MODE_RO;
        EXPECT_EQ(expected, arv_gc_feature_node_get_actual_access_mode(ARV_GC_FEATURE_NODE(node)));
        // Reachable from the root through its category, as a feature tree shows it.
        ArvGcNode* category = arv_gc_get_node(gc, f.category);
        ASSERT_NE(nullptr, category);
        bool listed = false;
        for (const GSList* c = arv_gc_category_get_features(ARV_GC_CATEGORY(category)); c != nullptr; c = c->next)
            listed = listed || std::string(static_cast<const char*>(c->data)) == f.name;
        EXPECT_TRUE(listed);
    }
    bool rooted = false;
    for (const GSList* c = arv_gc_category_get_features(ARV_GC_CATEGORY(arv_gc_get_node(gc, "Root"))); c != nullptr;
         c = c->next)
        rooted = rooted || std::string(static_cast<const char*>(c->data)) == "TorvikControl";
    EXPECT_TRUE(rooted);

    const struct {
        const char* feature;
        const char* text;
    } kTexts[] = {
        {"DeviceVendorName", "Torvik"},
        {"DeviceModelName", "KV class 2 model 2"},
        {"DeviceSerialNumber", "920001"},
        {"DeviceFirmwareVersion", "20"},
    };
    for (const auto& t : kTexts) {
        GError* error = nullptr;
        const char* text = arv_gc_string_get_value(ARV_GC_STRING(arv_gc_get_node(gc, t.feature)), &error);
        ASSERT_EQ(nullptr, error) << t.feature;
        EXPECT_STREQ(t.text, text) << t.feature;
    }

    // A range that follows another feature is the engine's pMin and pMax, read afresh: setting the
    // feature it follows moves it, and a value outside it is refused with nothing changed. In
    // order, from the camera as it opens (rows 0 to 1727, Period 10000, Exposure 5000).
    const struct {
        const char* set;
        double value;
        bool taken;
        const char* watched;
        double min;
        double max;
    } kSteps[] = {
        {"AcquisitionFramePeriod", 20000, true, "ExposureTime", 1, 19999},
        {"ExposureTime", 15000, true, "AcquisitionFramePeriod", 15001, 50000},
        {"AcquisitionFramePeriod", 15000, false, "AcquisitionFramePeriod", 15001, 50000},
        {"ExposureTime", 20000, false, "ExposureTime", 1, 19999},
        {"OffsetY", 1, false, "OffsetY", 0, 0},
        {"Height", 100, true, "OffsetY", 0, 1628},
        {"OffsetY", 1628, true, "Height", 1, 100},
        {"OffsetY", 1629, false, "OffsetY", 0, 1628},
        {"Height", 101, false, "Height", 1, 100},
        {"Height", 100, true, "OffsetY", 0, 1628},
        {"OffsetY", 0, true, "Height", 8, 1728},
        {"Height", 7, false, "Height", 8, 1728},
        {"Height", 1728, true, "OffsetY", 0, 0},
    };
    const auto range = [gc](const char* feature, double* min, double* max, GError** error) {
        ArvGcNode* node = arv_gc_get_node(gc, feature);
        if (ARV_IS_GC_FLOAT(node)) {
            *min = arv_gc_float_get_min(ARV_GC_FLOAT(node), error);
            *max = arv_gc_float_get_max(ARV_GC_FLOAT(node), error);
        } else {
            *min = static_cast<double>(arv_gc_integer_get_min(ARV_GC_INTEGER(node), error));
            *max = static_cast<double>(arv_gc_integer_get_max(ARV_GC_INTEGER(node), error));
        }
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(std::string(step.set) + " = " + std::to_string(step.value));
        ArvGcNode* node = arv_gc_get_node(gc, step.set);
        GError* error = nullptr;
        if (ARV_IS_GC_FLOAT(node))
            arv_gc_float_set_value(ARV_GC_FLOAT(node), step.value, &error);
        else
            arv_gc_integer_set_value(ARV_GC_INTEGER(node), static_cast<int64_t>(step.value), &error);
        EXPECT_EQ(step.taken, error == nullptr) << (error != nullptr ? error->message : "taken");
        if (error != nullptr)
            g_clear_error(&error);
        double min = -1;
        double max = -1;
        range(step.watched, &min, &max, &error);
        ASSERT_EQ(nullptr, error) << error->message;
        EXPECT_EQ(step.min, min) << step.watched;
        EXPECT_EQ(step.max, max) << step.watched;
        // The region is always one: OffsetY + Height within the sensor's rows.
        const int64_t offset = arv_gc_integer_get_value(ARV_GC_INTEGER(arv_gc_get_node(gc, "OffsetY")), &error);
        const int64_t height = arv_gc_integer_get_value(ARV_GC_INTEGER(arv_gc_get_node(gc, "Height")), &error);
        ASSERT_EQ(nullptr, error) << error->message;
        EXPECT_LE(offset + height, 1728);
        EXPECT_GE(height, 1);
    }

    g_object_unref(gc);
    g_object_unref(device);
    EXPECT_EQ(CL_ERR_NO_ERR, rig.Library().Disconnect(cookie));
}

// The description against the GenApi 1.1 schema's node types it uses (genapi-1.1-subset.xsd),
// through Aravis's schema validator. The mutations show that the schema refuses what a GenApi
// engine would trip over: a register without its port, a pointer to no node, an access mode or
// an element order the standard does not know, and a name given twice.
TEST(GcAravisXml, TheDescriptionFollowsTheSchema)
{
    ArvXmlSchema* schema = arv_xml_schema_new_from_path(KV_GENAPI_SCHEMA);
    ASSERT_NE(nullptr, schema) << KV_GENAPI_SCHEMA;
    const std::string xml = GcMakeXml();
    const auto valid = [schema](const std::string& text, std::string* why) {
        int line = 0;
        int column = 0;
        GError* error = nullptr;
        const bool ok = arv_xml_schema_validate(schema, text.data(), text.size(), &line, &column, &error);
        if (error != nullptr) {
            *why = std::string(error->message) + " at line " + std::to_string(line);
            g_error_free(error);
        }
        return ok;
    };
    std::string why;
    EXPECT_TRUE(valid(xml, &why)) << why;

    // Each range register names the feature registers it follows, so that an engine that caches
    // drops its copy when they are written.
    const struct {
        const char* reg;
        const char* invalidator;
    } kFollows[] = {
        {"OffsetYMin", "HeightReg"},
        {"OffsetYMax", "HeightReg"},
        {"HeightMin", "OffsetYReg"},
        {"HeightMax", "OffsetYReg"},
        {"ExposureTimeMax", "AcquisitionFramePeriodReg"},
        {"ExposureTimeUsMax", "AcquisitionFramePeriodReg"},
        {"AcquisitionFramePeriodMin", "OffsetYReg"},
        {"AcquisitionFramePeriodMin", "HeightReg"},
        {"AcquisitionFramePeriodMin", "ROIModeReg"},
        {"AcquisitionFramePeriodMin", "RowMask"},
        {"AcquisitionFramePeriodMin", "ExpModeReg"},
        {"AcquisitionFramePeriodMin", "ExposureTimeReg"},
    };
    for (const auto& f : kFollows) {
        const size_t from = xml.find(std::string("<IntReg Name=\"") + f.reg + "\">");
        ASSERT_NE(std::string::npos, from) << f.reg;
        const std::string node = xml.substr(from, xml.find("</IntReg>", from) - from);
        EXPECT_NE(std::string::npos, node.find(std::string("<pInvalidator>") + f.invalidator + "</pInvalidator>"))
            << f.reg << " follows " << f.invalidator;
    }

    const struct {
        const char* what;
        const char* from;
        const char* to;
    } kBroken[] = {
        {"a register without its port", "    <pPort>Device</pPort>\n", ""},
        {"a maximum that names no node", "<pMax>HeightMax</pMax>", "<pMax>HeightTop</pMax>"},
        {"an invalidator that names no node", "<pInvalidator>HeightReg</pInvalidator>",
         "<pInvalidator>HeightRegister</pInvalidator>"},
        {"a converter without its formula back", "    <FormulaFrom>TO</FormulaFrom>\n", ""},
        {"a representation of no kind", "<Representation>Linear</Representation>",
         "<Representation>Straight</Representation>"},
        {"an access mode of no kind", "<AccessMode>RO</AccessMode>", "<AccessMode>R</AccessMode>"},
        {"the unit before the value", "    <pValue>HeightReg</pValue>\n", "    <Unit>rows</Unit>\n"},
        {"a name given twice", "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n",
         "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n"},
    };
    for (const auto& b : kBroken) {
        std::string broken = xml;
        const size_t at = broken.find(b.from);
        ASSERT_NE(std::string::npos, at) << b.what;
        broken.replace(at, std::strlen(b.from), b.to);
        EXPECT_FALSE(valid(broken, &why)) << b.what;
    }
    g_object_unref(schema);
}

} // namespace
