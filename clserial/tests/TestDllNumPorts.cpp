// A serial library written to the first edition of the standard: it exports only clGetNumPorts.
#include "ClSerialApi.h"
#include "TestDllExport.h"

CL_TEST_EXPORT CLINT32 CLSERIALCC clGetNumPorts(CLUINT32* numPorts)
{
    *numPorts = 3;
    return CL_ERR_NO_ERR;
}
