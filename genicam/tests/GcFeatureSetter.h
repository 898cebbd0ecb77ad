// How a test sets a feature by name: natively through Aravis's GenApi engine over the library's
// register functions (GcAravisSetter.cpp), under Windows through the library's registers as the
// feature table places them (GcRegisterSetter.cpp), where there is no Aravis.
#pragma once

#include "GcTestRig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GcFeatureSetter {
public:
    virtual ~GcFeatureSetter() = default;
    // Integer, floating-point and enumeration features take the value, commands are executed. The library's
    // status of the refused register access (or -1 for another failure); 0 when done.
    virtual int32_t Set(const std::string& feature, int64_t value) = 0;
    // A Register feature (RowMask) takes its bytes; statuses as Set.
    virtual int32_t SetBytes(const std::string& feature, const std::vector<uint8_t>& bytes) = 0;
    // An integer (or floating-point, truncated) feature's value; false when it cannot be read.
    virtual bool Get(const std::string& feature, int64_t* value) = 0;
};

std::unique_ptr<GcFeatureSetter> GcMakeFeatureSetter(GcLibrary& library, GcSerialLine& line, uint32_t cookie);
