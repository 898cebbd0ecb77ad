// The texts of the statuses the library returns, for clpGetErrorText and kvtool.
#pragma once

#include <cstdint>

// The text of a status, or null for a status the library never returns.
const char* GcErrorText(int32_t status);
