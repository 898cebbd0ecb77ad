// Raw frames back to back in OUT, and the sidecar OUT.json that says how to read them. The sidecar
// is renamed last: a raw file without its sidecar is not a finished output.
#include "SequenceFiles.h"
#include "SequenceWriter.h"

#include "KvToolJson.h"

namespace {

class RawSequenceWriter : public KvSequenceWriter {
public:
    bool Begin(const std::string& output, uint64_t, uint32_t width, uint32_t height,
               const KvSequenceDescription& description, std::string* error) override
    {
        m_output = output;
        m_width = width;
        m_height = height;
        m_description = description;
        return m_frames.Create(KvSequenceTemporaryName(output), description.replace, error) &&
               m_sidecar.Create(KvSequenceTemporaryName(SidecarName()), description.replace, error);
    }

    std::vector<KvToolOutputName> Names(const std::string& output) const override
    {
        const std::string sidecar = output + ".json";
        return {{output, KvToolOutputShape::File},
                {KvSequenceTemporaryName(output), KvToolOutputShape::File},
                {sidecar, KvToolOutputShape::File},
                {KvSequenceTemporaryName(sidecar), KvToolOutputShape::File}};
    }

    bool WriteFrame(uint64_t index, const uint8_t* pixels, std::string* error) override
    {
        const uint64_t frameBytes = uint64_t{m_width} * m_height;
        return m_frames.WriteAt(index * frameBytes, pixels, static_cast<size_t>(frameBytes), error);
    }

    bool Complete(uint64_t frames, std::string* error) override
    {
        m_count = frames;
        const KvToolCorrection& c = m_description.correction;
        KvJson sidecar = {
            {"frameCount", m_count},
            {"width", m_width},
            {"height", m_height},
            {"dtype", "uint8"},
            {"layout", "frames back to back, rows top to bottom, one byte per pixel, no header"},
            {"cameraNumber", m_description.cameraNumber},
            {"sensorVariant", m_description.variant},
            {"flags", c.flags},
            {"window", {{"left", c.left}, {"top", c.top}, {"width", c.width}, {"height", c.height}}},
            {"offsetIndex", c.offsetIndex},
            {"gainIndex", c.gainIndex},
            {"repairRow", c.repairRow},
            {"lowerRowsOffset", c.lowerRowsOffset},
            {"calibrationFile", m_description.calibrationFile},
            {"source", m_description.source},
            {"firstFrame", m_description.firstFrame},
            {"kitVersion", m_description.kitVersion},
        };
        // Paths are text of the system's; the JSON library wants UTF-8 and replaces what is not.
        std::string text = sidecar.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        return m_frames.CloseAt(m_count * m_width * m_height, error) &&
               m_sidecar.WriteAt(0, text.data(), text.size(), error) && m_sidecar.CloseAt(text.size(), error);
    }

    bool Publish(std::string* error) override
    {
        if (!m_frames.PublishAs(m_output, error))
            return false;
        if (m_sidecar.PublishAs(SidecarName(), error))
            return true;
        KvSequenceRemove(m_output);
        return false;
    }

    void Discard() override
    {
        m_frames.Abandon();
        m_sidecar.Abandon();
        KvSequenceRemove(m_frames.Path());
        KvSequenceRemove(m_sidecar.Path());
    }

    std::string TemporaryText() const override { return m_frames.Path() + " and " + m_sidecar.Path(); }
    uint64_t BytesWritten() const override { return m_frames.BytesWritten() + m_sidecar.BytesWritten(); }

private:
    std::string SidecarName() const { return m_output + ".json"; }

    std::string m_output;
    uint32_t m_width = 0, m_height = 0;
    uint64_t m_count = 0;
    KvSequenceDescription m_description;
    KvSequenceFile m_frames;
    KvSequenceFile m_sidecar;
};

} // namespace

std::unique_ptr<KvSequenceWriter> KvMakeRawSequenceWriter()
{
    return std::make_unique<RawSequenceWriter>();
}
