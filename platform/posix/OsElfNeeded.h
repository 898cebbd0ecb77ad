// The libraries an ELF shared object names as its dependencies (its DT_NEEDED entries), read
// from the file itself without loading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The DT_NEEDED names of a 64-bit x86-64 ELF image held in bytes; empty for anything else, and
// for an image whose tables point outside it.
std::vector<std::string> OsElfNeededLibraries(const uint8_t* bytes, size_t size);
