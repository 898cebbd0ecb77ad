// Reads the file version of the module that contains this code.
#ifndef KV_MODULE_VERSION_H
#define KV_MODULE_VERSION_H

#include <cstdint>

// Writes the most significant file-version double word's high and low 16 bits; false (outputs
// untouched) when the module has no readable version resource.
bool KvReadOwnFileVersion(uint16_t* major, uint16_t* minor);

#endif
