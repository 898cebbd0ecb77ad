// The one table between the camera's GenICam features and the driver: each feature is a register
// of the library's own address space (its address, width and byte order), with its GenApi type,
// access and unit, and the driver call that a read or write of it makes. The register access
// (GcRegisters.cpp), the GenApi XML (GcXml.cpp), kvtool's genicam command and docs/genicam.md
// all follow this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a register stands for, and so which driver call serves it.
enum class GcSource {
    Parameter, // KvGetParameter / KvSetParameter of `id`; minimum and maximum registers follow
    RoiOffset, // first row of the region (ROI-Y0); a write moves the region, its height kept
    RoiHeight, // rows of the region: ROI-Y1 - ROI-Y0 + 1; a write sets ROI-Y1 (KvSetParameter)
    Info,      // KvGetCameraInfo item `id`
    InfoText,  // KvGetCameraInfo item `id` as decimal text (GenICam keeps these as strings)
    Status,    // KvGetStatus
    Command,   // KvSendCommand `id` when 1 is written; reads give 0 (done)
    Vendor,    // fixed text: the maker's name
    Model,     // text made of the sensor class and model code (KvGetCameraInfo)
    RowMask,   // KvGetParameter / KvSetParameter of the row mask: GC_ROW_MASK_BYTES bytes
};

enum class GcAccess { ReadOnly, ReadWrite };

// Float: a GenApi Float over the integer register (a Converter between them), for the standard
// features the naming convention types as floating point (ExposureTime).
enum class GcNodeType { Integer, Float, Enumeration, Command, String, Register };

struct GcFeature {
    const char* name;     // the GenApi feature name (the standard name where one exists)
    const char* category; // the GenApi category it is listed under
    GcNodeType type;
    GcAccess access;
    GcSource source;
    int32_t id;              // parameter id, information item or command id
    uint32_t address;        // its first byte in the library's address space
    uint32_t width;          // bytes; integers are little-endian, texts NUL-padded
    const char* unit;        // "us", "rows", ... or ""
    const char* enumEntries; // Enumeration only: "Off=0;On=1"
    const char* kvCall;      // the driver call, for the documentation
    const char* description; // the GenApi tooltip
};

// Every parameter register is followed by its minimum (address + 4) and maximum (address + 8),
// read-only, computed at the moment of the read from KvGetParameterAttribute and the present
// settings (narrowed where the driver alone would take an inconsistent value, GcRegisters.cpp):
// a range that follows another feature (Exposure below Period) is read afresh each time.
constexpr uint32_t GC_MIN_OFFSET = 4;
constexpr uint32_t GC_MAX_OFFSET = 8;
constexpr uint32_t GC_INTEGER_WIDTH = 4;
constexpr uint32_t GC_TEXT_WIDTH = 32;
constexpr uint32_t GC_ROW_MASK_BYTES = 2048; // the tallest sensor's rows fit; rows past the height read 0

const GcFeature* GcFeatures(size_t* count);
// The feature of that name (exact case), or null.
const GcFeature* GcFindFeature(const char* name);
// True when the feature has minimum and maximum registers.
bool GcHasLimits(const GcFeature& feature);
// The features whose value moves this feature's minimum or maximum (OffsetY's maximum follows
// Height, Height's follows OffsetY, ...), in the table's order; none for most.
std::vector<const GcFeature*> GcLimitsFollow(const GcFeature& feature);

struct GcEnumEntry {
    std::string name;
    uint32_t value;
};
// An enumeration's entries in the table's order (none for other features).
std::vector<GcEnumEntry> GcEnumEntries(const GcFeature& feature);

// The maker's name in the device ID and DeviceVendorName, and the family of the device ID.
constexpr const char* GC_VENDOR_NAME = "Torvik";
constexpr const char* GC_FAMILY_NAME = "KV";
