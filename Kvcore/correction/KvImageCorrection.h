// The object behind an image handle: the sensor geometry of one camera and the offset and gain
// maps of its calibration file, loaded on first use and kept until another index is asked for.
#ifndef KV_IMAGE_CORRECTION_H
#define KV_IMAGE_CORRECTION_H

#include "KvReferenceSlopes.h"
#include "Kvcore.h"

#include <cstdint>

constexpr uint32_t KV_NO_MAP_INDEX = 0xFFFFFFFFu; // no map item loaded

// One call of KvImageCorrectData: the raw frame of a window of the sensor and what to do with it.
struct KvCorrectionRequest {
    const uint8_t* raw; // roiHeight rows of referenceColumns + roiWidth bytes
    uint8_t* corrected; // roiWidth x roiHeight bytes
    uint32_t offsetIndex;
    uint32_t gainIndex;
    uint32_t repairRow; // window row replaced by its neighbours two rows away (class 2)
    uint32_t roiLeft;
    uint32_t roiTop;
    uint32_t roiWidth;
    uint32_t roiHeight;
    uint32_t flags;          // KV_CORRECT_...
    int32_t lowerRowsOffset; // added to every window row below the repair row (class 2)
};

class CImageCorrection {
public:
    CImageCorrection() = default;
    ~CImageCorrection();
    CImageCorrection(const CImageCorrection&) = delete;
    CImageCorrection& operator=(const CImageCorrection&) = delete;

    // Sets the geometry of the variant and, when the camera's calibration file is valid and holds
    // records, allocates both maps zeroed. KV_SUCCESS or KV_ERROR_NO_MEMORY (no map kept).
    KvStatus Open(uint32_t number, int32_t variant);
    void ReleaseMaps();

    // Derives what the fast offset stage needs from offsetMap; called whenever the map changes.
    void OffsetMapChanged();

    // KV_SUCCESS, KV_ERROR_INVALID_ARG (null buffer, window larger than or outside the sensor) or
    // KV_ERROR_NO_MEMORY (the offset map could not be created); on failure nothing is written.
    KvStatus CorrectData(const KvCorrectionRequest& request);

    // Copies the offset map (flags with KV_CORRECT_OFFSET) or else the gain map (KV_CORRECT_GAIN)
    // of item mapIndex into buffer. KV_ERROR_INVALID_ARG, KV_ERROR_NO_BUFFER,
    // KV_ERROR_BUFFER_TOO_SMALL or KV_SUCCESS.
    KvStatus GetCorrectionBuffer(uint32_t mapIndex, uint32_t flags, void* buffer, uint32_t bufferLength);

    uint32_t cameraNumber = 0;     // selects the calibration file
    int32_t sensorClass = 0;       // 1 or 2
    int32_t sensorVariant = 0;     // as given to KvImageOpen
    uint32_t width = 0;            // sensor width in pixels
    uint32_t height = 0;           // sensor height in rows
    uint32_t referenceColumns = 0; // reference bytes in front of every raw row: 32 or 0
    uint8_t* offsetMap = nullptr;  // width x height bytes, or none
    uint32_t loadedOffsetIndex = KV_NO_MAP_INDEX;
    uint16_t* gainMap = nullptr; // width x height values (1024 = gain 1), or none
    uint32_t loadedGainIndex = KV_NO_MAP_INDEX;

private:
    void UseOffsetItem(uint32_t index);
    bool AllocateOffsetMap();
    size_t m_mapPixels = 0;    // the pixels the maps were allocated for (OsAllocateLarge)
    CReferenceSlopes m_slopes; // variant 3: row references without a division per pixel
    // Variants 1 and 2 on the AVX2 copy: KvDeriveOffsetSteps of offsetMap, low plane then high, then
    // a byte per row: KvFlagOffsetRowsReaching128.
    uint8_t* m_offsetSteps = nullptr;
    size_t StepBytes() const { return m_mapPixels * 2 + height; }
    void UseGainItem(uint32_t index);
};

#endif
