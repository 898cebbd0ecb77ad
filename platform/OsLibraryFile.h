// What kind of library a file holds, read from its first bytes: whether this program can load
// it at all, and if not, why (a 32-bit library, another system's library, not a library).
#pragma once

#include <cstddef>
#include <cstdint>

enum class OsLibraryKind {
    Unknown,      // neither a Windows DLL nor a Linux shared object
    Windows64,    // PE for x86-64
    Windows32,    // PE for x86
    WindowsOther, // PE for another processor
    Linux64,      // ELF, 64-bit, little-endian, x86-64
    Linux32,      // ELF, 32-bit
    LinuxOther,   // ELF for another processor or byte order
};

// The kind from the file's first bytes: at least 64 bytes, and for a PE file the 6 bytes at the
// offset its DOS header names (read by OsReadLibraryKind).
OsLibraryKind OsClassifyLibrary(const uint8_t* head, size_t headSize, const uint8_t* peHeader, size_t peSize);

// Reads the file's header and classifies it; Unknown when it cannot be read.
OsLibraryKind OsReadLibraryKind(const char* path);

// The kind this program loads: Windows64 under Windows, Linux64 under Linux.
OsLibraryKind OsNativeLibraryKind();

// A short description: "64-bit Windows DLL", "32-bit Linux shared object", ...
const char* OsLibraryKindText(OsLibraryKind kind);
