#include "SerilistListing.h"

#include "CCLSerial.h"
#include "SerialScan.h"

namespace {

struct SerilistScanState {
    SerilistRowSink sink;
    void* context;
    int rows;
};

void SerilistVisitDll(CCLSerial&, const char* fileName, const SerialDllInfo& info, void* context)
{
    auto* state = static_cast<SerilistScanState*>(context);
    SerilistRow row;
    SerilistMakeRow(SerilistDllFacts{fileName, info.manufacturer, info.version, info.portCount}, &row);
    state->sink(state->context, state->rows, row);
    ++state->rows;
}

} // namespace

void SerilistFindDirectory(char (&directory)[CL_DIRECTORY_SIZE])
{
    ListerSerialDirectory(directory);
}

int SerilistScan(const char* directory, SerilistRowSink sink, void* context)
{
    // One scanning object for every DLL; should the scan end early, its destructor frees a
    // library it still holds.
    CCLSerial scanner;
    SerilistScanState state = {sink, context, 0};
    ScanSerialDirectory(directory, SerialScanUser::Lister, scanner, &SerilistVisitDll, &state);
    return state.rows;
}
