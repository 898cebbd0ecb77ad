// The GenApi description as an engine we did not write reads it: Aravis parses it, finds every
// feature of the table under its category with the documented node type and access, reads the
// texts the driver gives; and the file is well-formed XML to xmllint.
#include "GcAravisDevice.h"
#include "GcFeatureMap.h"
#include "GcTestRig.h"
#include "GcXml.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool GcHasNodeType(ArvGcNode* node, GcNodeType type)
{
    switch (type) {
    case GcNodeType::Integer: return ARV_IS_GC_INTEGER_NODE(node);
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

    g_object_unref(gc);
    g_object_unref(device);
    EXPECT_EQ(CL_ERR_NO_ERR, rig.Library().Disconnect(cookie));
}

// No GenApi 1.1 schema file is at hand offline: xmllint checks that the file is well-formed, and
// the test above that an independent GenApi engine takes it.
TEST(GcAravisXml, TheDescriptionIsWellFormedXml)
{
    TestFolder folder;
    const std::string path = folder.PathOf("torvik.xml");
    ASSERT_TRUE(WriteFileText(path, GcMakeXml()));
    EXPECT_EQ(0, std::system(("xmllint --noout '" + path + "'").c_str()));
}

} // namespace
