// The serial API's statuses by name, for texts a person reads (the driver's trace).
#pragma once

#include <cstdint>

// "CL_ERR_TIMEOUT" for -10004, ...; null for a value the serial API does not define.
const char* ClStatusName(int32_t status);
