#include "KvServeHttp.h"

KvServeReply KvServeError(int status, const std::string& message)
{
    return KvServeReply{status, KvJson{{"error", message}}};
}

std::string KvServeRequest::Header(const std::string& lowerName) const
{
    auto found = header.find(lowerName);
    return found == header.end() ? std::string() : found->second;
}

void KvServeResponse::Set(const std::string& name, const std::string& value)
{
    for (auto& entry : header)
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    header.emplace_back(name, value);
}

void KvServeSend(KvServeResponse& response, const KvServeReply& reply)
{
    response.status = reply.status;
    response.type = "application/json";
    response.body = reply.body.dump(-1, ' ', false, KvJson::error_handler_t::replace);
}

const char* const kServeLengthNeeded =
    "a request body needs a Content-Length (curl: -d '' for an empty one); chunked bodies are not taken";

const char* KvServeStatusText(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 422: return "Unprocessable Content";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}
