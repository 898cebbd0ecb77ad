// kvtool doctor: what the driver sees of the machine's Camera Link serial DLLs.
#include "KvTool.h"

int KvToolDoctor(const KvToolOptions& options)
{
    (void)options;
    return KvToolError(kExitFailure, "doctor is not available yet");
}
