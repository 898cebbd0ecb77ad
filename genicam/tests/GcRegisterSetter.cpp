#include "GcFeatureMap.h"
#include "GcFeatureSetter.h"

#include "ClProtocol.h"

namespace {

class GcRegisterSetter : public GcFeatureSetter {
public:
    GcRegisterSetter(GcLibrary& library, GcSerialLine& line, uint32_t cookie)
        : m_library(library), m_line(line), m_cookie(cookie)
    {}

    int32_t Set(const std::string& feature, int64_t value) override
    {
        const GcFeature* f = GcFindFeature(feature.c_str());
        if (f == nullptr)
            return -1;
        return GcWriteFeature(m_library, m_line, m_cookie, feature.c_str(),
                              f->type == GcNodeType::Command ? 1u : static_cast<uint32_t>(value));
    }

    int32_t SetBytes(const std::string& feature, const std::vector<uint8_t>& bytes) override
    {
        const GcFeature* f = GcFindFeature(feature.c_str());
        if (f == nullptr)
            return -1;
        return m_library.WriteRegister(&m_line, m_cookie, f->address, reinterpret_cast<const CLINT8*>(bytes.data()),
                                       static_cast<CLINT64>(bytes.size()), 1000);
    }

    // A feature's value, or its limits as the XML names them ("ExposureTimeMax").
    bool Get(const std::string& feature, int64_t* value) override
    {
        const GcFeature* f = GcFindFeature(feature.c_str());
        uint32_t offset = 0;
        const std::string stem = feature.size() > 3 ? feature.substr(0, feature.size() - 3) : "";
        const std::string suffix = feature.size() > 3 ? feature.substr(feature.size() - 3) : "";
        if (f == nullptr && (suffix == "Min" || suffix == "Max")) {
            f = GcFindFeature(stem.c_str());
            offset = suffix == "Min" ? GC_MIN_OFFSET : GC_MAX_OFFSET;
        }
        uint8_t bytes[4] = {};
        if (f == nullptr || m_library.ReadRegister(&m_line, m_cookie, f->address + offset,
                                                   reinterpret_cast<CLINT8*>(bytes), 4, 1000) != CL_ERR_NO_ERR)
            return false;
        *value = ClGetLe32(bytes);
        return true;
    }

private:
    GcLibrary& m_library;
    GcSerialLine& m_line;
    uint32_t m_cookie;
};

} // namespace

std::unique_ptr<GcFeatureSetter> GcMakeFeatureSetter(GcLibrary& library, GcSerialLine& line, uint32_t cookie)
{
    return std::unique_ptr<GcFeatureSetter>(new GcRegisterSetter(library, line, cookie));
}
