#include "KvImageCorrection.h"

#include "KvCalibrationStore.h"
#include "KvCorrectionRows.h"
#include "OsPlatform.h"

#include <cstdlib>
#include <cstring>

namespace {

struct SensorGeometry {
    int32_t sensorClass;
    uint32_t width, height, referenceColumns;
};

SensorGeometry GeometryOfVariant(int32_t variant)
{
    if (variant == 1)
        return {1, 1280, 1024, 0};
    if (variant == 3)
        return {2, 2288, 1728, KV_REFERENCE_COLUMNS};
    return {2, 2320, 1728, 0}; // variant 2, and any value the table does not name
}

// The per-pixel stages, then on class-2 sensors the row stage: the repair row becomes the mean of
// the corrected rows two above and two below it, then every row below it is shifted by
// lowerRowsOffset.
void CorrectWithRowStage(const KvCorrectionJob& job, uint32_t repairRow, bool repair, int32_t lowerRowsOffset)
{
    const uint32_t w = job.width, h = job.height;
    if (repairRow < 2 || uint64_t(repairRow) + 3 > h || (!repair && lowerRowsOffset == 0)) {
        KvCorrectRows(job);
        return;
    }
    KvCorrectRows(KvJobRows(job, 0, repairRow + 3));
    if (repair) {
        uint8_t* row = job.corrected + size_t(repairRow) * w;
        const uint8_t* above = row - 2 * size_t(w);
        const uint8_t* below = row + 2 * size_t(w);
        for (uint32_t k = 0; k < w; ++k)
            row[k] = uint8_t((above[k] + below[k]) >> 1);
    }
    // Any shift beyond +-255 gives the same clamped pixels; limiting it keeps the sum in range.
    const int shift = lowerRowsOffset < -255 ? -255 : (lowerRowsOffset > 255 ? 255 : int(lowerRowsOffset));
    if (shift != 0)
        KvShiftPixels(job.corrected + (size_t(repairRow) + 1) * w, 2 * size_t(w), shift);
    KvCorrectionJob lowerRows = KvJobRows(job, repairRow + 3, h - (repairRow + 3));
    lowerRows.shift = shift;
    KvCorrectRows(lowerRows);
}

} // namespace

CImageCorrection::~CImageCorrection()
{
    ReleaseMaps();
}

void CImageCorrection::ReleaseMaps()
{
    // The sizes the maps were made with: the geometry may have changed since.
    const size_t pixels = m_mapPixels;
    OsFreeLarge(offsetMap, pixels);
    OsFreeLarge(gainMap, pixels * sizeof(uint16_t));
    OsFreeLarge(m_offsetSteps, StepBytes());
    offsetMap = nullptr;
    gainMap = nullptr;
    m_offsetSteps = nullptr;
    m_mapPixels = 0;
}

// A zeroed offset map, and for variants 1 and 2 its derived steps. False when either cannot be
// allocated; nothing is kept then.
bool CImageCorrection::AllocateOffsetMap()
{
    const size_t pixels = size_t(width) * height;
    m_mapPixels = pixels; // the geometry stays until Open, which releases the maps first
    // Only the AVX2 copy reads derived steps; the others divide (plain) or look them up.
    const bool stepped = referenceColumns == 0 && KvRowsCopyInUse() == KvRowsCopy::Avx2;
    offsetMap = static_cast<uint8_t*>(OsAllocateLarge(pixels));
    if (offsetMap != nullptr && stepped)
        m_offsetSteps = static_cast<uint8_t*>(OsAllocateLarge(StepBytes()));
    if (offsetMap == nullptr || (stepped && m_offsetSteps == nullptr)) {
        OsFreeLarge(offsetMap, pixels);
        offsetMap = nullptr;
        return false;
    }
    OffsetMapChanged();
    return true;
}

void CImageCorrection::OffsetMapChanged()
{
    if (offsetMap != nullptr && m_offsetSteps != nullptr) {
        const size_t pixels = size_t(width) * height;
        KvDeriveOffsetSteps(offsetMap, m_offsetSteps, m_offsetSteps + pixels, pixels);
        KvFlagOffsetRowsReaching128(offsetMap, width, height, m_offsetSteps + 2 * pixels);
    }
}

KvStatus CImageCorrection::Open(uint32_t number, int32_t variant)
{
    ReleaseMaps(); // an object opened again starts without the maps of its last geometry
    const SensorGeometry geometry = GeometryOfVariant(variant);
    cameraNumber = number;
    sensorVariant = variant;
    sensorClass = geometry.sensorClass;
    width = geometry.width;
    height = geometry.height;
    referenceColumns = geometry.referenceColumns;

    CalibrationFileSummary summary;
    ScanCalibrationFile(cameraNumber, &summary);
    if (summary.valid == 0 || summary.recordCount == 0)
        return KV_SUCCESS; // no maps: corrections without the file's maps
    const size_t pixels = size_t(width) * height;
    const bool offsetAllocated = AllocateOffsetMap();
    gainMap = static_cast<uint16_t*>(OsAllocateLarge(pixels * sizeof(uint16_t)));
    loadedOffsetIndex = KV_NO_MAP_INDEX;
    loadedGainIndex = KV_NO_MAP_INDEX;
    if (!offsetAllocated || gainMap == nullptr) {
        ReleaseMaps();
        return KV_ERROR_NO_MEMORY;
    }
    return KV_SUCCESS;
}

// The index is recorded even when the file holds no such item: the map then keeps its contents
// until another index is asked for, and the file is not searched again for this one.
void CImageCorrection::UseOffsetItem(uint32_t index)
{
    if (loadedOffsetIndex == index)
        return;
    LoadCalibrationItem(cameraNumber, CCF_RECORD_OFFSET, index, width * height, offsetMap);
    OffsetMapChanged();
    loadedOffsetIndex = index;
}

void CImageCorrection::UseGainItem(uint32_t index)
{
    if (loadedGainIndex == index)
        return;
    LoadCalibrationItem(cameraNumber, CCF_RECORD_GAIN, index, width * height * 2, gainMap);
    loadedGainIndex = index;
}

KvStatus CImageCorrection::CorrectData(const KvCorrectionRequest& q)
{
    if (q.raw == nullptr || q.corrected == nullptr)
        return KV_ERROR_INVALID_ARG;
    if (q.roiWidth > width || q.roiHeight > height)
        return KV_ERROR_INVALID_ARG;
    // The window must lie on the sensor: its map values are read at its sensor position.
    if (uint64_t(q.roiLeft) + q.roiWidth > width || uint64_t(q.roiTop) + q.roiHeight > height)
        return KV_ERROR_INVALID_ARG;

    const bool offsetStage = (q.flags & KV_CORRECT_OFFSET) != 0;
    const bool gainStage = offsetStage && (q.flags & KV_CORRECT_GAIN) != 0 && gainMap != nullptr;
    if (referenceColumns != 0) {
        // The offset stage interpolates across the sensor (D = width - 1), the reference stage
        // alone across the window (D = W - 1; a one-pixel window takes the start level).
        const bool prepared = offsetStage ? m_slopes.Prepare(width - 1, width, width)
                                          : m_slopes.Prepare(q.roiWidth > 0 ? q.roiWidth - 1 : 0, q.roiWidth, width);
        if (!prepared)
            return KV_ERROR_NO_MEMORY;
    }
    if (offsetStage) {
        if (offsetMap == nullptr) {
            // Without a calibration file the offset stage runs on a zero map; nothing is loaded.
            if (!AllocateOffsetMap())
                return KV_ERROR_NO_MEMORY;
        } else {
            UseOffsetItem(q.offsetIndex);
        }
    }
    if (gainStage)
        UseGainItem(q.gainIndex);

    const size_t mapStart = size_t(q.roiTop) * width + q.roiLeft;
    KvCorrectionJob job;
    job.raw = q.raw;
    job.corrected = q.corrected;
    job.width = q.roiWidth;
    job.height = q.roiHeight;
    job.referenceColumns = referenceColumns;
    job.offsetMap = offsetStage ? offsetMap + mapStart : nullptr;
    job.gainMap = gainStage ? gainMap + mapStart : nullptr;
    job.mapStride = width;
    job.firstColumn = offsetStage ? q.roiLeft : 0;
    job.slopes = &m_slopes;
    const bool stepped = offsetStage && m_offsetSteps != nullptr;
    job.offsetStepsLow = stepped ? m_offsetSteps + mapStart : nullptr;
    job.offsetStepsHigh = stepped ? m_offsetSteps + size_t(width) * height + mapStart : nullptr;
    job.offsetRowsReach128 = stepped ? m_offsetSteps + 2 * size_t(width) * height + q.roiTop : nullptr;
    job.shift = 0;
    if (sensorClass == 2)
        CorrectWithRowStage(job, q.repairRow, (q.flags & KV_CORRECT_REPAIR_ROW) != 0, q.lowerRowsOffset);
    else
        KvCorrectRows(job);
    return KV_SUCCESS;
}

KvStatus CImageCorrection::GetCorrectionBuffer(uint32_t mapIndex, uint32_t flags, void* buffer, uint32_t bufferLength)
{
    const bool offset = (flags & KV_CORRECT_OFFSET) != 0; // the offset map takes precedence
    if ((!offset && (flags & KV_CORRECT_GAIN) == 0) || buffer == nullptr)
        return KV_ERROR_INVALID_ARG;
    const void* map = offset ? static_cast<const void*>(offsetMap) : static_cast<const void*>(gainMap);
    const uint32_t mapSize = width * height * (offset ? 1u : 2u);
    if (map == nullptr)
        return KV_ERROR_NO_BUFFER;
    if (bufferLength < mapSize)
        return KV_ERROR_BUFFER_TOO_SMALL;
    if (offset)
        UseOffsetItem(mapIndex);
    else
        UseGainItem(mapIndex);
    std::memcpy(buffer, map, mapSize);
    return KV_SUCCESS;
}
