// A library named like a serial library that exports none of the standard names.
#include "TestDllExport.h"

CL_TEST_EXPORT int NotASerialEntryPoint(void)
{
    return 0;
}
