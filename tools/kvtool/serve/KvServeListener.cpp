// Boost.Beast's HTTP parser and serializer over Boost.Asio's sockets, both header-only from the
// system's Boost. Only this file sees them: the routes see KvServeRequest and KvServeResponse.
#include "KvServeListener.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <future>
#include <map>
#include <optional>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

namespace {

// Connections waiting to be accepted. The system caps it (Linux: net.core.somaxconn); Windows
// takes a number this large only as a hint (its plain SOMAXCONN gives a small queue, and a burst
// of clients beyond it is reset).
#ifdef _WIN32
const int kListenQueue = -4096; // SOMAXCONN_HINT(4096)
#else
const int kListenQueue = 4096;
#endif

// After a refusal sent on a connection whose request was not read whole, the rest it sends is
// read and dropped for this long (and this much at most) before the connection closes: closing
// with unread bytes makes the system reset the connection, and the client might lose the answer.
const std::chrono::milliseconds kLingerTime(2000);
const size_t kLingerBytes = 8 * 1024 * 1024;

// When accepting fails (no descriptor left, say) the listener tries again after this.
const std::chrono::milliseconds kAcceptRetry(100);

std::string Lower(beast::string_view text)
{
    std::string lower(text.data(), text.size());
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

class KvServeSession;

struct KvServeListener::Impl {
    explicit Impl(const KvServeLimits& given) : limits(given), workers(given.workers) {}

    void Accept();
    void Opened(const std::shared_ptr<KvServeSession>& session);
    void Closed(KvServeSession* session);
    void CloseAll();

    KvServeLimits limits;
    KvServeHandlers handlers;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer retry{io};
    asio::thread_pool workers;
    std::thread thread;
    // The I/O thread alone uses these.
    std::map<KvServeSession*, std::weak_ptr<KvServeSession>> sessions;
    bool accepting = false; // an accept is under way
    bool stopped = false;
};

// One connection: requests read one after the other, each answered before the next is read.
class KvServeSession : public std::enable_shared_from_this<KvServeSession> {
public:
    KvServeSession(KvServeListener::Impl& server, tcp::socket socket) : m_server(server), m_stream(std::move(socket)) {}

    void ReadHead()
    {
        m_head.emplace();
        m_head->header_limit(static_cast<std::uint32_t>(m_server.limits.headerBytes));
        m_head->body_limit(m_server.limits.bodyBytes); // a declared length over it is refused with the head
        m_stream.expires_after(m_server.limits.readTime);
        http::async_read_header(m_stream, m_buffer, *m_head,
                                [self = shared_from_this()](ErrorCode error, size_t) { self->OnHead(error); });
    }

    void Close()
    {
        if (m_closed)
            return;
        m_closed = true;
        ErrorCode ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
        m_server.Closed(this);
    }

private:
    // A read that ended in error: the peer went away or was too slow (closed without an answer),
    // or it sent what this server does not take (answered, then closed).
    void ReadFailed(ErrorCode error)
    {
        if (error == http::error::end_of_stream || error == asio::error::eof || error == beast::error::timeout ||
            error == asio::error::connection_reset || error == asio::error::operation_aborted || m_closed) {
            Close();
            return;
        }
        KvServeResponse response;
        // Beast refuses a Transfer-Encoding beside a Content-Length as it reads the head.
        const bool chunked = m_head && m_head->get().count(http::field::transfer_encoding) != 0;
        if (error == http::error::header_limit)
            m_server.handlers.refuse(431, "the request's head is larger than this server takes", response);
        else if (chunked || error == http::error::bad_transfer_encoding)
            m_server.handlers.refuse(411, kServeLengthNeeded, response);
        else if (error == http::error::body_limit)
            m_server.handlers.refuse(413, "the request body is larger than this server takes", response);
        else
            m_server.handlers.refuse(400, "the request is not HTTP this server reads (" + error.message() + ")",
                                     response);
        Respond(response, true);
    }

    // The head as the routes see it; false, with the answer sent, when a header of the ones the
    // server checks is sent twice (which of them would count is not to be guessed).
    bool TakeHead()
    {
        const auto& head = m_head->get();
        m_request = KvServeRequest();
        m_request.method = std::string(head.method_string());
        beast::string_view target = head.target();
        m_request.path = std::string(target.substr(0, std::min(target.find('?'), target.size())));
        for (const auto& field : head) {
            std::string name = Lower(field.name_string());
            if (!m_request.header.emplace(name, std::string(field.value())).second &&
                (name == "host" || name == "origin" || name == "authorization" || name == "content-length" ||
                 name == "transfer-encoding")) {
                KvServeResponse response;
                m_server.handlers.refuse(400, "the header " + std::string(field.name_string()) + " is sent twice",
                                         response);
                Respond(response, true);
                return false;
            }
        }
        m_keepAlive = head.keep_alive();
        return true;
    }

    void OnHead(ErrorCode error)
    {
        if (error) {
            ReadFailed(error);
            return;
        }
        if (!TakeHead())
            return;
        KvServeResponse refusal;
        if (!m_server.handlers.admit(m_request, &refusal)) {
            Respond(refusal, true); // the body, unread, goes with the connection
            return;
        }
        m_whole.emplace(std::move(*m_head));
        m_whole->body_limit(m_server.limits.bodyBytes);
        if (m_whole->is_done()) {
            Dispatch();
            return;
        }
        if (!beast::iequals(m_request.Header("expect"), "100-continue")) {
            ReadBody();
            return;
        }
        // The client (curl, for bodies over 1 KiB) waits for this before it sends the body.
        m_continue = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(m_stream, *m_continue, [self = shared_from_this()](ErrorCode error, size_t) {
            if (error)
                self->Close();
            else
                self->ReadBody();
        });
    }

    void ReadBody()
    {
        // Still within the time set for the head: the whole request has one.
        http::async_read(m_stream, m_buffer, *m_whole, [self = shared_from_this()](ErrorCode error, size_t) {
            if (error)
                self->ReadFailed(error);
            else
                self->Dispatch();
        });
    }

    void Dispatch()
    {
        m_request.body = std::move(m_whole->get().body());
        m_whole.reset();
        m_head.reset();
        m_stream.expires_never(); // the handling has no time-out of the transport's
        if (!m_server.handlers.waits(m_request)) {
            KvServeResponse response;
            Handle(response);
            Respond(response, !m_keepAlive);
            return;
        }
        asio::post(m_server.workers, [self = shared_from_this()] {
            auto response = std::make_shared<KvServeResponse>();
            self->Handle(*response);
            asio::post(self->m_stream.get_executor(),
                       [self, response] { self->Respond(*response, !self->m_keepAlive); });
        });
    }

    void Handle(KvServeResponse& response)
    {
        try {
            m_server.handlers.handle(m_request, response);
        } catch (const std::exception& error) {
            response = KvServeResponse();
            m_server.handlers.refuse(500, std::string("the server failed on this request: ") + error.what(), response);
        } catch (...) {
            response = KvServeResponse();
            m_server.handlers.refuse(500, "the server failed on this request", response);
        }
    }

    void Respond(const KvServeResponse& response, bool close)
    {
        if (m_closed)
            return;
        m_reply = {};
        m_reply.version(11);
        m_reply.result(static_cast<unsigned>(response.status));
        m_reply.set(http::field::content_type, response.type);
        for (const auto& header : response.header)
            m_reply.set(header.first, header.second);
        m_reply.body() = response.body;
        m_reply.keep_alive(!close);
        m_reply.prepare_payload();
        // A client that reads the answer too slowly loses it, as one that sends too slowly.
        m_stream.expires_after(m_server.limits.readTime);
        http::async_write(m_stream, m_reply, [self = shared_from_this(), close](ErrorCode error, size_t) {
            if (error)
                self->Close();
            else if (close)
                self->Linger();
            else
                self->ReadHead();
        });
    }

    void Linger()
    {
        ErrorCode ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.expires_after(kLingerTime);
        m_lingered = 0;
        Drain();
    }

    void Drain()
    {
        m_stream.async_read_some(asio::buffer(m_drain), [self = shared_from_this()](ErrorCode error, size_t read) {
            self->m_lingered += read;
            if (error || self->m_lingered >= kLingerBytes)
                self->Close();
            else
                self->Drain();
        });
    }

    KvServeListener::Impl& m_server;
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_head;
    std::optional<http::request_parser<http::string_body>> m_whole;
    KvServeRequest m_request;
    bool m_keepAlive = false;
    http::response<http::string_body> m_reply;
    std::shared_ptr<http::response<http::empty_body>> m_continue;
    std::array<char, 16 * 1024> m_drain{};
    size_t m_lingered = 0;
    bool m_closed = false;
};

void KvServeListener::Impl::Accept()
{
    if (stopped || accepting || sessions.size() >= limits.connections)
        return; // Closed() accepts again when a connection ends
    accepting = true;
    acceptor.async_accept(io, [this](ErrorCode error, tcp::socket socket) {
        accepting = false;
        if (stopped)
            return;
        if (error) {
            retry.expires_after(kAcceptRetry);
            retry.async_wait([this](ErrorCode) { Accept(); });
            return;
        }
        ErrorCode ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto session = std::make_shared<KvServeSession>(*this, std::move(socket));
        Opened(session);
        session->ReadHead();
        Accept();
    });
}

void KvServeListener::Impl::Opened(const std::shared_ptr<KvServeSession>& session)
{
    sessions.emplace(session.get(), session);
}

void KvServeListener::Impl::Closed(KvServeSession* session)
{
    sessions.erase(session);
    Accept();
}

void KvServeListener::Impl::CloseAll()
{
    stopped = true;
    ErrorCode ignored;
    acceptor.close(ignored);
    retry.cancel();
    std::vector<std::shared_ptr<KvServeSession>> open;
    for (const auto& entry : sessions)
        if (auto session = entry.second.lock())
            open.push_back(session);
    for (const auto& session : open)
        session->Close();
}

KvServeListener::KvServeListener(const KvServeLimits& limits) : m_impl(new Impl(limits)) {}

KvServeListener::~KvServeListener()
{
    Stop();
}

int KvServeListener::Bind(const std::string& address, int port, std::string* why)
{
    ErrorCode error;
    tcp::resolver resolver(m_impl->io);
    auto found = resolver.resolve(address, std::to_string(port), tcp::resolver::numeric_service, error);
    if (error || found.empty()) {
        *why = "'" + address + "' is no address of this machine (" + error.message() + ")";
        return 0;
    }
    for (const auto& entry : found) {
        tcp::acceptor& acceptor = m_impl->acceptor;
        ErrorCode ignored;
        acceptor.close(ignored);
        acceptor.open(entry.endpoint().protocol(), error);
        if (error)
            continue;
#ifndef _WIN32
        // A port of a server just stopped is taken again at once. (Windows' option of that name
        // lets another program take a port in use: it is left off there.)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ignored);
#endif
        acceptor.bind(entry.endpoint(), error);
        if (!error)
            acceptor.listen(kListenQueue, error);
        if (error)
            continue;
        return acceptor.local_endpoint().port();
    }
    *why = error.message();
    return 0;
}

void KvServeListener::Start(KvServeHandlers handlers)
{
    m_impl->handlers = std::move(handlers);
    asio::post(m_impl->io, [impl = m_impl.get()] { impl->Accept(); });
    m_impl->thread = std::thread([impl = m_impl.get()] {
        // Runs until Stop(): the acceptor keeps it busy.
        auto guard = asio::make_work_guard(impl->io);
        impl->io.run();
    });
}

void KvServeListener::Stop()
{
    if (!m_impl->thread.joinable())
        return;
    std::promise<void> closed;
    asio::post(m_impl->io, [this, &closed] {
        m_impl->CloseAll();
        closed.set_value();
    });
    closed.get_future().wait();
    m_impl->io.stop();
    m_impl->thread.join();
    // Requests not yet taken up are dropped; those being handled are waited for.
    m_impl->workers.stop();
    m_impl->workers.join();
}
