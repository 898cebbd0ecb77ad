#include "KvServeSecurity.h"

#include "KvToolPlatform.h"

#include <cctype>
#include <cstdio>

std::string KvServeMakeToken()
{
    unsigned char bytes[32];
    if (!KvToolRandomBytes(bytes, sizeof bytes))
        return "";
    std::string token;
    char hex[3];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        token += hex;
    }
    return token;
}

bool KvServeSameSecret(const std::string& given, const std::string& expected)
{
    // Every byte of the expected text is looked at whatever the given one holds.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ (i < given.size() ? given[i] : 0));
    return difference == 0 && !expected.empty();
}

std::string KvServeBearerToken(const std::string& authorization)
{
    const std::string scheme = "bearer ";
    if (authorization.size() <= scheme.size())
        return "";
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != scheme[i])
            return "";
    return authorization.substr(scheme.size());
}

bool KvServeIsLoopback(const std::string& address)
{
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string WithPort(const std::string& address, int port)
{
    bool ipv6 = address.find(':') != std::string::npos;
    return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

} // namespace

bool KvServeHostAllowed(const std::string& host, const std::string& listen, int port)
{
    const std::string given = Lower(host);
    if (given == Lower(WithPort(listen, port)))
        return true;
    if (!KvServeIsLoopback(listen))
        return false;
    return given == WithPort("localhost", port) || given == WithPort("127.0.0.1", port) ||
           given == WithPort("::1", port);
}

bool KvServeOriginAllowed(const std::string& origin, const std::string& listen, int port)
{
    const std::string scheme = "http://";
    const std::string given = Lower(origin);
    return given.rfind(scheme, 0) == 0 && KvServeHostAllowed(given.substr(scheme.size()), listen, port);
}
