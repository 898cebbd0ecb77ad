/*
 * Finds the serial directory through the platform layer and trims it by different rules for the
 * driver and for the list dialog.
 */
#include "SerialDirectory.h"

#include "KitText.h"
#include "OsPlatform.h"

bool LocateSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE])
{
    return OsLocateSerialDirectory(directory, sizeof directory);
}

bool DriverSerialDirectory(const char* given, char (&directory)[CL_DIRECTORY_SIZE])
{
    if (given != nullptr) {
        if (!KitCopyText(directory, sizeof directory, given))
            return false;
    } else {
        // The result is dropped because the driver trims the setting and the platform default
        // alike.
        LocateSerialDirectory(directory);
    }
    OsRemoveTrailingSeparator(directory);
    return true;
}

bool ListerSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE])
{
    bool fromSetting = LocateSerialDirectory(directory);
    if (fromSetting)
        OsRemoveTrailingSeparator(directory);
    return fromSetting;
}
