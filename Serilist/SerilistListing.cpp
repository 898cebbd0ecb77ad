// TEMPORARY stand-in until the shared serial DLL layer is on the branch.
#include "SerilistListing.h"

#include <windows.h>

void SerilistFindDirectory(char (&directory)[SERILIST_DIRECTORY_SIZE])
{
    GetSystemDirectoryA(directory, SERILIST_DIRECTORY_SIZE);
}

int SerilistScan(const char*, SerilistRowSink sink, void* context)
{
    SerilistRow row;
    SerilistDllFacts facts{"clserdemo.dll", "Demo", 0, 2};
    SerilistMakeRow(facts, &row);
    sink(context, 0, row);
    return 1;
}
