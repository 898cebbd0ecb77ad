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
