/*
 * Takes the serial libraries of a directory one after another through a single reused binding
 * object. ScanSerialDirectory packs its arguments into a ScanState and passes it as the context of
 * the platform's listing, whose callback ScanOneLibrary unpacks it again. The visitor runs between
 * binding and release, because it may call the bound entry points.
 */
#include "SerialScan.h"

#include "ClCallTrace.h"
#include "KnownSerialDlls.h"
#include "OsPlatform.h"
#include "SerialDirectory.h"

namespace {

struct ScanState {
    const char* directory;
    SerialScanUser user;
    CCLSerial* scanner;
    SerialDllVisitor visit;
    void* context;
    // Counts the libraries that reached the visitor; skipped ones add nothing.
    int visited;
};

// One library of the listing: excluded, too long a path, or unloadable ones are skipped.
void ScanOneLibrary(const char* fileName, void* context)
{
    ScanState& scan = *static_cast<ScanState*>(context);
    if (scan.user == SerialScanUser::Driver && IsExcludedSerialDll(fileName)) {
        ClNote("library %s excluded: a grabber's helper or a library the driver must not load", fileName);
        return;
    }
    char fullPath[CL_DIRECTORY_SIZE];
    if (!OsJoinPath(fullPath, sizeof fullPath, scan.directory, fileName)) {
        // a path cut short would name another file
        ClNote("library %s skipped: its path is longer than %d characters", fileName,
               static_cast<int>(CL_DIRECTORY_SIZE) - 1);
        return;
    }
    CCLSerial& scanner = *scan.scanner;
    scanner.library = OsLoadLibrary(fullPath);
    if (scanner.library == nullptr) {
        char reason[256];
        OsLastLoadError(reason, sizeof reason);
        ClNote("library %s not loaded: %s", fileName, reason[0] != '\0' ? reason : "the loader gave no reason");
        return;
    }
    // Binding also makes the scanner the library's owner, which the release below relies on to
    // unload it.
    scanner.BindFunctions();
    SerialDllInfo info;
    QuerySerialDll(scanner, fileName, scan.user, &info);
    scan.visit(scanner, fileName, info, scan.context);
    ++scan.visited;
    scanner.ReleaseLibrary();
}

} // namespace

int ScanSerialDirectory(const char* directory, SerialScanUser user, CCLSerial& scanner, SerialDllVisitor visit,
                        void* context)
{
    // Lets go of a library still held from earlier use, since the handle is overwritten for each
    // entry.
    scanner.ReleaseLibrary();
    ScanState scan = {directory, user, &scanner, visit, context, 0};
    OsListSerialLibraries(directory, ScanOneLibrary, &scan);
    return scan.visited;
}
