// A serial library that needs a helper library of its maker, installed beside it.
#include "ClSerialApi.h"

extern "C" unsigned KvNeighbourPortCount();

extern "C" __attribute__((visibility("default"))) CLINT32 CLSERIALCC clGetNumSerialPorts(CLUINT32* numSerialPorts)
{
    *numSerialPorts = KvNeighbourPortCount();
    return CL_ERR_NO_ERR;
}
