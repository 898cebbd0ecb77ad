#include "KvToolJson.h"
#include "OsPlatform.h"

#include <cstdio>

namespace {

// A copy of `value` with every string and key converted from the system's encoding.
KvJson ToUtf8(const KvJson& value)
{
    if (value.is_string())
        return OsSystemTextToUtf8(value.get_ref<const std::string&>());
    if (value.is_array()) {
        KvJson out = KvJson::array();
        for (const KvJson& item : value)
            out.push_back(ToUtf8(item));
        return out;
    }
    if (value.is_object()) {
        KvJson out = KvJson::object();
        for (auto item = value.begin(); item != value.end(); ++item)
            out[OsSystemTextToUtf8(item.key())] = ToUtf8(item.value());
        return out;
    }
    return value;
}

} // namespace

void KvToolPrintJson(const KvJson& document)
{
    // Bytes that are still not UTF-8 (a Linux file name in another encoding) become U+FFFD
    // rather than making the whole document unreadable.
    std::string text = ToUtf8(document).dump(2, ' ', false, KvJson::error_handler_t::replace);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
}

void KvToolPrintJsonLine(const KvJson& document)
{
    std::string text = ToUtf8(document).dump(-1, ' ', false, KvJson::error_handler_t::replace);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
