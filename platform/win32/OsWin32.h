// What the Windows files of the seam share among themselves.
#pragma once

#include <cstddef>

// The Windows system directory into buffer; empty (false) when it cannot be given or does not fit.
bool OsSystemDirectory(char* buffer, size_t size);
