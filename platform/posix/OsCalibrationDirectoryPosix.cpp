// The calibration directory under Linux: the "ZORCOMMON" folder of the environment, as under
// Windows, else the machine-wide counterpart of the documents folder. There is no registry value
// and no system directory to fall back on.
#include "OsPlatform.h"

#include "KitText.h"

#include <cstdlib>

namespace {

// The machine-wide documents folder's counterpart: data shared by every user of the machine.
constexpr const char* kCommonDocuments = "/usr/local/share";

// A cut folder name would name another folder: one that does not fit is refused.
int OsCopyFolder(const char* folder, char* buffer, int size)
{
    return KitCopyText(buffer, size_t(size), folder) ? 0 : -1;
}

} // namespace

int GetCalibrationDirectory(int kind, char* buffer, int size)
{
    if (size <= 0)
        return -1;
    char area[OS_PATH_SIZE];
    switch (kind) {
    case CALDIR_CALIBRATION: {
        const char* common = std::getenv("ZORCOMMON");
        const bool joined = common != nullptr && common[0] != '\0'
                                ? OsJoinPath(area, sizeof area, common, "CameraFiles")
                                : OsJoinPath(area, sizeof area, kCommonDocuments, "ZOR/CameraFiles");
        if (!joined)
            return -1;
        return OsCopyFolder(area, buffer, size);
    }
    case CALDIR_SYSTEM: buffer[0] = '\0'; return 0;
    case CALDIR_COMMON_DOCUMENTS: return OsCopyFolder(kCommonDocuments, buffer, size);
    default: return -1;
    }
}
