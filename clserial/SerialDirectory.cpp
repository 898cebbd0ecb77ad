#include "SerialDirectory.h"

#include <cstring>

void RemoveTrailingBackslash(char* directory)
{
    size_t length = std::strlen(directory);
    if (length > 0 && directory[length - 1] == '\\')
        directory[length - 1] = '\0';
}
