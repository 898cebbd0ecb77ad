// The correction options `correct` and `sequence` share: the window, the flags, the map indices,
// the repair row and the lower rows' offset, read from the command line and checked alike.
#ifndef KV_TOOL_CORRECTION_OPTIONS_H
#define KV_TOOL_CORRECTION_OPTIONS_H

#include "KvTool.h"

#include <cstdint>
#include <string>

struct KvToolSensorSize {
    uint32_t width, height;
};

// The sensor of each variant (1: class 1; 2 and 3: class 2, variant 3 with reference columns).
KvToolSensorSize KvToolSensorOfVariant(int32_t variant);

struct KvToolCorrection {
    uint32_t left = 0, top = 0;
    uint32_t width = 0, height = 0;
    uint32_t flags = KV_CORRECT_OFFSET | KV_CORRECT_GAIN;
    uint32_t offsetIndex = 0, gainIndex = 0, repairRow = 0;
    int32_t lowerRowsOffset = 0;
    bool allowMissingMaps = false; // correct with empty maps in place of missing ones, as the driver does
};

// The options named in KV_TOOL_CORRECTION_OPTIONS from the command line into *correction; the
// window is the whole sensor of the variant unless given. "" when they parse, else the message
// for exit 2.
std::string KvToolReadCorrectionOptions(const KvToolOptions& options, int32_t variant, KvToolCorrection* correction);

// The same from a JSON request: "window" ("L,T,W,H" or [L, T, W, H]), "flags" (a number or
// "offset,gain,repair"), "offsetIndex", "gainIndex", "repairRow", "lowerRowsOffset" and
// "allowMissingMaps", each optional; then checked as KvToolCheckCorrection does. "" or why not.
std::string KvToolReadCorrectionJson(const KvJson& request, int32_t variant, KvToolCorrection* correction);

// "" when the driver can take the window and the flags, else the message for exit 2.
std::string KvToolCheckCorrection(int32_t variant, const KvToolCorrection& correction);

// Bytes of one raw frame of the window: every row carries the reference columns on variant 3.
uint64_t KvToolRawFrameBytes(int32_t variant, const KvToolCorrection& correction);

#define KV_TOOL_CORRECTION_OPTIONS "flags window offset-index gain-index repair-row lower-rows-offset"
#define KV_TOOL_CORRECTION_SWITCHES "allow-missing-maps"

#endif
