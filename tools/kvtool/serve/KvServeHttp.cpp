#include "KvServeHttp.h"

void KvServeSend(httplib::Response& response, const KvServeReply& reply)
{
    response.status = reply.status;
    response.set_content(reply.body.dump(-1, ' ', false, KvJson::error_handler_t::replace), "application/json");
}

bool KvServeBody(const httplib::Request& request, httplib::Response& response, KvJson* body)
{
    try {
        *body = KvJson::parse(request.body);
        return true;
    } catch (const KvJson::parse_error& error) {
        KvServeSend(response,
                    KvServeError(400, std::string("the body is not JSON: ") + error.what() + "; nothing was changed"));
        return false;
    }
}

bool KvServeKey(const httplib::Request& request, httplib::Response& response, uint32_t* key)
{
    std::string why = KvServeParseKey(request.matches[1], key);
    if (why.empty())
        return true;
    KvServeSend(response, KvServeError(400, why));
    return false;
}

bool KvServeFilesServed(const KvServeFiles& files, httplib::Response& response)
{
    if (files.Enabled())
        return true;
    KvServeSend(response, KvServeError(403, "this server reads and writes no files: start it with --files DIR"));
    return false;
}
