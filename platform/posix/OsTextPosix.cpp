// Text in the system's encoding, as UTF-8, under Linux.
#include "OsPlatform.h"

// Names are bytes, UTF-8 by convention; the JSON printer replaces what is not.
std::string OsSystemTextToUtf8(const std::string& text)
{
    return text;
}
