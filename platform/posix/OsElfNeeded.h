// The libraries an ELF shared object names as its dependencies (its DT_NEEDED entries), read
// from the file itself without loading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class OsElfKind {
    NotElf,     // no ELF signature (a Windows DLL starts with "MZ" instead)
    OtherClass, // ELF, but 32-bit or for another processor: this process cannot load it
    Native,     // a 64-bit ELF object for this processor
};

// What the file's first bytes say it is.
OsElfKind OsClassifyElf(const uint8_t* bytes, size_t size);

// The DT_NEEDED names of a native ELF image held in bytes; empty for anything else, and for an
// image whose tables point outside it.
std::vector<std::string> OsElfNeededLibraries(const uint8_t* bytes, size_t size);
