#include "KvServeBodyJson.h"

#include <algorithm>

namespace {

// The deepest nesting of arrays and objects in `text` read as JSON, counted outside its texts:
// nlohmann's parser builds what it reads, and is handed only what is shallow.
int Depth(const std::string& text)
{
    int depth = 0, deepest = 0;
    bool inText = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// True when a text or a member name within `value` holds a NUL; its depth is bounded already.
bool HoldsNul(const KvJson& value)
{
    if (value.is_string())
        return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (value.is_object()) {
        for (auto item = value.begin(); item != value.end(); ++item)
            if (item.key().find('\0') != std::string::npos || HoldsNul(item.value()))
                return true;
    } else if (value.is_array()) {
        for (const KvJson& item : value)
            if (HoldsNul(item))
                return true;
    }
    return false;
}

} // namespace

std::string KvServeParseJson(const std::string& text, KvJson* value)
{
    if (Depth(text) > kServeDeepestJson)
        return "the body is nested deeper than " + std::to_string(kServeDeepestJson) + " arrays or objects";
    KvJson parsed;
    try {
        parsed = KvJson::parse(text);
    } catch (const KvJson::exception& error) {
        // Syntax, and numbers too large for a double (1e999) alike.
        return std::string("the body is not JSON: ") + error.what();
    }
    if (HoldsNul(parsed)) {
        // A member's value is named, as kvtool set names the parameter whose value it refuses.
        if (parsed.is_object())
            for (auto item = parsed.begin(); item != parsed.end(); ++item)
                if (item.value().is_string() && item.key().find('\0') == std::string::npos && HoldsNul(item.value()))
                    return "the value of " + item.key() + " holds a NUL character (\\u0000)";
        return "a text of the body holds a NUL character (\\u0000)";
    }
    *value = std::move(parsed);
    return "";
}

bool KvServeWholeNumber(const KvJson& body, const char* name, uint32_t most, uint32_t* value)
{
    auto found = body.find(name);
    if (found == body.end() || !found->is_number_unsigned() || found->get<uint64_t>() > most)
        return false;
    *value = static_cast<uint32_t>(found->get<uint64_t>());
    return true;
}

std::string KvServeYesNo(const KvJson& body, const char* name, bool fallback, bool* value)
{
    auto found = body.find(name);
    if (found == body.end()) {
        *value = fallback;
        return "";
    }
    if (!found->is_boolean())
        return std::string(name) + " is true or false, not " + found->dump();
    *value = found->get<bool>();
    return "";
}
