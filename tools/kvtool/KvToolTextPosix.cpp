// Linux: names are bytes, UTF-8 by convention; the JSON printer replaces what is not.
#include "KvToolJson.h"

std::string KvToolSystemTextToUtf8(const std::string& text)
{
    return text;
}
