// Who may drive the cameras through `kvtool serve`: the holder of the token printed at start,
// through the address the server listens on. A web page of another site open in the same browser
// can make the browser send requests to the loopback address; it cannot read the token, and the
// Host and Origin checks refuse what it sends through a name of its own (DNS rebinding).
#ifndef KV_SERVE_SECURITY_H
#define KV_SERVE_SECURITY_H

#include <string>

// 32 bytes of the system's cryptographic random source as 64 hex digits; "" when the source
// failed (the server then does not start).
std::string KvServeMakeToken();

// Compares in a time that does not depend on where the texts differ (only on their lengths).
bool KvServeSameSecret(const std::string& given, const std::string& expected);

// The token of an "Authorization: Bearer TOKEN" header, "" when the header has another form.
std::string KvServeBearerToken(const std::string& authorization);

// True when `address` is a loopback address (127.0.0.0/8, ::1) or "localhost".
bool KvServeIsLoopback(const std::string& address);

// The Host header must name the server as a client reaches it: the listen address, or for a
// loopback server also localhost, 127.0.0.1 and [::1], always with the port.
bool KvServeHostAllowed(const std::string& host, const std::string& listen, int port);

// An Origin header, when the browser sends one, must be http:// and an allowed Host.
bool KvServeOriginAllowed(const std::string& origin, const std::string& listen, int port);

#endif
