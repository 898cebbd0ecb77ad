// The texts that Serilist shows: the directory line and one row per serial DLL. Kept apart from
// the dialog so that they are made, and tested, without a window.
#ifndef SERILIST_SERILISTROWS_H
#define SERILIST_SERILISTROWS_H

#include <cstddef>
#include <cstdint>

// One row of the list: the texts of columns 0 to 3.
struct SerilistRow {
    char fileName[260];     // as the file enumeration returned it
    char manufacturer[128]; // as the DLL reported it, possibly empty
    char version[12];       // the Camera Link version, "%d"
    char ports[12];         // the number of serial ports, "%d"
};

// What the scan learnt of one serial DLL.
struct SerilistDllFacts {
    const char* fileName;
    const char* manufacturer;
    uint32_t version; // the Camera Link version, 1 also for a DLL that reported none
    uint32_t ports;   // as clGetNumSerialPorts or clGetNumPorts reported it (0 when neither)
};

// Fills `row` from the facts; texts too long for their column are cut.
void SerilistMakeRow(const SerilistDllFacts& facts, SerilistRow* row);

// The text of the directory line: the directory after one space, cut to fit `size` bytes.
void SerilistMakeDirectoryText(const char* directory, char* text, size_t size);

#endif
