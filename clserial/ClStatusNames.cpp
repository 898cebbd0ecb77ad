/*
 * Turns a serial API status into the spelling of its own constant by a linear search through a
 * fixed table.
 */
#include "ClStatusNames.h"

#include "ClSerialApi.h"

namespace {

struct ClNamedStatus {
    int32_t status;
    // Points at a string literal, so a name handed out stays valid for the whole run and must not
    // be freed.
    const char* name;
};

// A status constant without a row here gets null from the lookup.
const ClNamedStatus kStatuses[] = {
    {CL_ERR_NO_ERR, "CL_ERR_NO_ERR"},
    {CL_ERR_BUFFER_TOO_SMALL, "CL_ERR_BUFFER_TOO_SMALL"},
    {CL_ERR_MANU_DOES_NOT_EXIST, "CL_ERR_MANU_DOES_NOT_EXIST"},
    {CL_ERR_PORT_IN_USE, "CL_ERR_PORT_IN_USE"},
    {CL_ERR_TIMEOUT, "CL_ERR_TIMEOUT"},
    {CL_ERR_INVALID_INDEX, "CL_ERR_INVALID_INDEX"},
    {CL_ERR_INVALID_REFERENCE, "CL_ERR_INVALID_REFERENCE"},
    {CL_ERR_ERROR_NOT_FOUND, "CL_ERR_ERROR_NOT_FOUND"},
    {CL_ERR_BAUD_RATE_NOT_SUPPORTED, "CL_ERR_BAUD_RATE_NOT_SUPPORTED"},
    {CL_ERR_OUT_OF_MEMORY, "CL_ERR_OUT_OF_MEMORY"},
    {CL_ERR_UNABLE_TO_LOAD_DLL, "CL_ERR_UNABLE_TO_LOAD_DLL"},
    {CL_ERR_FUNCTION_NOT_FOUND, "CL_ERR_FUNCTION_NOT_FOUND"},
};

} // namespace

const char* ClStatusName(int32_t status)
{
    for (const ClNamedStatus& s : kStatuses) {
        if (s.status == status)
            return s.name;
    }
    return nullptr;
}
