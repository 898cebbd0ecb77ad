#include "GcAravisDevice.h"
#include "GcFeatureSetter.h"

#include <string>
#include <vector>

namespace {

// Aravis's GenApi engine over the library: the XML fetched from the connection, every access by
// feature name.
class GcAravisSetter : public GcFeatureSetter {
public:
    GcAravisSetter(GcLibrary& library, GcSerialLine& line, uint32_t cookie)
    {
        m_device = GcNewAravisDevice(&library, &line, cookie);
        CLINT8 id[128] = {};
        CLUINT32 idSize = sizeof id;
        CLUINT32 size = 0;
        if (library.GetXMLIDs(&line, cookie, id, &idSize, 1000) != CL_ERR_NO_ERR ||
            library.GetXMLDescription(&line, cookie, id, nullptr, &size, 1000) != CL_ERR_NO_ERR)
            return;
        std::vector<CLINT8> xml(size);
        if (library.GetXMLDescription(&line, cookie, id, xml.data(), &size, 1000) != CL_ERR_NO_ERR)
            return;
        m_gc = arv_gc_new(m_device, xml.data(), size - 1);
    }

    ~GcAravisSetter() override
    {
        if (m_gc != nullptr)
            g_object_unref(m_gc);
        g_object_unref(m_device);
    }

    int32_t Set(const std::string& feature, int64_t value) override
    {
        ArvGcNode* node = m_gc != nullptr ? arv_gc_get_node(m_gc, feature.c_str()) : nullptr;
        if (node == nullptr)
            return -1;
        GError* error = nullptr;
        if (ARV_IS_GC_COMMAND(node))
            arv_gc_command_execute(ARV_GC_COMMAND(node), &error);
        else if (ARV_IS_GC_ENUMERATION(node))
            arv_gc_enumeration_set_int_value(ARV_GC_ENUMERATION(node), value, &error);
        else if (ARV_IS_GC_FLOAT(node))
            arv_gc_float_set_value(ARV_GC_FLOAT(node), static_cast<double>(value), &error);
        else if (ARV_IS_GC_INTEGER(node))
            arv_gc_integer_set_value(ARV_GC_INTEGER(node), value, &error);
        else
            return -1;
        return GcStatus(error);
    }

    int32_t SetBytes(const std::string& feature, const std::vector<uint8_t>& bytes) override
    {
        ArvGcNode* node = m_gc != nullptr ? arv_gc_get_node(m_gc, feature.c_str()) : nullptr;
        if (node == nullptr || !ARV_IS_GC_REGISTER(node))
            return -1;
        GError* error = nullptr;
        arv_gc_register_set(ARV_GC_REGISTER(node), bytes.data(), bytes.size(), &error);
        return GcStatus(error);
    }

    bool Get(const std::string& feature, int64_t* value) override
    {
        ArvGcNode* node = m_gc != nullptr ? arv_gc_get_node(m_gc, feature.c_str()) : nullptr;
        if (node == nullptr || !(ARV_IS_GC_INTEGER(node) || ARV_IS_GC_FLOAT(node)))
            return false;
        GError* error = nullptr;
        *value = ARV_IS_GC_FLOAT(node) ? static_cast<int64_t>(arv_gc_float_get_value(ARV_GC_FLOAT(node), &error))
                                       : arv_gc_integer_get_value(ARV_GC_INTEGER(node), &error);
        if (error != nullptr) {
            g_error_free(error);
            return false;
        }
        return true;
    }

private:
    // The library's status of a refused access (or -1 for a failure of another kind); 0 without
    // an error. Frees the error.
    static int32_t GcStatus(GError* error)
    {
        if (error == nullptr)
            return 0;
        const bool ours = error->domain == g_quark_from_static_string("clprotocol");
        const int32_t status = ours ? error->code : -1;
        g_error_free(error);
        return status;
    }

    ArvDevice* m_device = nullptr;
    ArvGc* m_gc = nullptr;
};

} // namespace

std::unique_ptr<GcFeatureSetter> GcMakeFeatureSetter(GcLibrary& library, GcSerialLine& line, uint32_t cookie)
{
    return std::unique_ptr<GcFeatureSetter>(new GcAravisSetter(library, line, cookie));
}
