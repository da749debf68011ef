/*
 * Provides blocking loopback sockets and a server thread that accepts one connection at a time and
 * dispatches each line by its upper-cased first word. ServerSocket keeps one receive buffer shared
 * by readLine, readBytes and readAll, and every wait for data lasts at most 5 s. ScriptedServer
 * starts its thread in the constructor. run polls accept every 20 ms so stopServing can end it.
 * serve greets, records each line, and prefers a one-shot handler queued by once, closeOn or
 * silentOn over the table entry.
 */
#include "support/ScriptedServer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace fotozam::test {
namespace {

constexpr int kWaitMs = 5000;
constexpr int kStopCheckMs = 20;

std::string upper(std::string text)
{
    // Converting through unsigned char keeps bytes above 127 valid input for toupper.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

// Leaving kNoSocket in the source keeps its destructor from closing the moved socket.
ServerSocket::ServerSocket(ServerSocket&& other) noexcept : fd_(std::exchange(other.fd_, loopback::kNoSocket)), buffer_(std::move(other.buffer_)) {}

ServerSocket::~ServerSocket()
{
    close();
}

bool ServerSocket::send(std::string_view bytes)
{
    // Partial sends continue from the remainder. The result is false on a send error or a closed
    // socket. An empty write on an open socket is true.
    while (isOpen() && !bytes.empty()) {
        const long n = loopback::send(fd_, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return isOpen();
}

bool ServerSocket::fill()
{
    // False on 5 s without data, on the peer closing, or on an error.
    if (!isOpen() || !loopback::readable(fd_, kWaitMs))
        return false;
    char chunk[65536];
    const long n = loopback::receive(fd_, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ServerSocket::readLine()
{
    for (;;) {
        const auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            // A buffer of "USER a\r\nPASS" yields "USER a" and keeps "PASS". A CR is dropped only
            // right before the LF.
            std::string line = buffer_.substr(0, end > 0 && buffer_[end - 1] == '\r' ? end - 1 : end);
            buffer_.erase(0, end + 1);
            return line;
        }
        // A trailing line without LF stays buffered when nullopt is returned.
        if (!fill())
            return std::nullopt;
    }
}

std::string ServerSocket::readAll()
{
    while (fill()) {
    }
    return std::exchange(buffer_, {});
}

std::string ServerSocket::readBytes(std::size_t count)
{
    // Returns all buffered bytes, which may be more than count, or fewer if fill fails first.
    while (buffer_.size() < count && fill()) {
    }
    return std::exchange(buffer_, {});
}

void ServerSocket::close()
{
    if (isOpen())
        loopback::close(fd_);
    // Resetting after close lets later calls and the destructor skip the close.
    fd_ = loopback::kNoSocket;
}

Listener::Listener() : fd_(loopback::listen(port_)) {}

Listener::~Listener()
{
    close();
}

std::optional<ServerSocket> Listener::accept(std::chrono::milliseconds timeout)
{
    if (fd_ == loopback::kNoSocket)
        return std::nullopt;
    // kNoSocket means no connection came within the timeout.
    const loopback::Socket socket = loopback::accept(fd_, static_cast<int>(timeout.count()));
    if (socket == loopback::kNoSocket)
        return std::nullopt;
    return ServerSocket(socket);
}

void Listener::close()
{
    if (fd_ != loopback::kNoSocket)
        loopback::close(fd_);
    fd_ = loopback::kNoSocket;
}

ScriptedServer::ScriptedServer(std::string greeting) : greeting_(std::move(greeting)), thread_([this] { run(); }) {}

ScriptedServer::~ScriptedServer()
{
    // Derived servers stop in their own destructors; here the thread is then no longer joinable.
    stopServing();
}

void ScriptedServer::stopServing()
{
    {
        const std::lock_guard lock(mutex_);
        // Shutting down the session in service makes serve's reads fail, so run reaches this flag
        // on its next pass.
        stopping_ = true;
        if (activeSession_ != loopback::kNoSocket)
            loopback::shutdown(activeSession_);
    }
    if (thread_.joinable())
        thread_.join();
}

void ScriptedServer::on(const std::string& verb, std::string reply)
{
    on(verb, [reply = std::move(reply)](ServerSocket& session, const std::string&) { session.reply(reply); });
}

void ScriptedServer::on(const std::string& verb, Handler handler)
{
    const std::lock_guard lock(mutex_);
    // Upper-cased, so "user" and "USER" share one entry; a later on() replaces an earlier one.
    table_[upper(verb)] = std::move(handler);
}

void ScriptedServer::once(const std::string& verb, std::string reply)
{
    const std::lock_guard lock(mutex_);
    // One-shot answers queue per verb and are used in order, each once, before the table entry.
    once_[upper(verb)].push_back([reply = std::move(reply)](ServerSocket& session, const std::string&) { session.reply(reply); });
}

void ScriptedServer::closeOn(const std::string& verb)
{
    const std::lock_guard lock(mutex_);
    once_[upper(verb)].push_back([](ServerSocket& session, const std::string&) { session.close(); });
}

void ScriptedServer::silentOn(const std::string& verb)
{
    const std::lock_guard lock(mutex_);
    once_[upper(verb)].push_back([](ServerSocket&, const std::string&) {});
}

void ScriptedServer::setGreeting(std::string greeting)
{
    const std::lock_guard lock(mutex_);
    greeting_ = std::move(greeting);
}

void ScriptedServer::record(const std::string& line)
{
    const std::lock_guard lock(mutex_);
    transcript_.push_back(line);
}

std::vector<std::string> ScriptedServer::transcript() const
{
    const std::lock_guard lock(mutex_);
    return transcript_;
}

std::vector<std::string> ScriptedServer::unexpected() const
{
    const std::lock_guard lock(mutex_);
    return unexpected_;
}

int ScriptedServer::connections() const
{
    const std::lock_guard lock(mutex_);
    return connections_;
}

void ScriptedServer::waitUntilIdle() const
{
    // Connections still queued between two sessions only show once an accept has found none.
    int emptyAcceptsBefore = 0;
    {
        const std::lock_guard lock(mutex_);
        emptyAcceptsBefore = emptyAccepts_;
    }
    for (int waited = 0; waited < kWaitMs; waited += kStopCheckMs) {
        {
            const std::lock_guard lock(mutex_);
            // Returns once no session is in service and an accept has timed out since the call, or
            // after about 5 s.
            if (!serving_ && emptyAccepts_ > emptyAcceptsBefore)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
    }
}

void ScriptedServer::run()
{
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        // The 20 ms timeout bounds how long stopping_ goes unnoticed.
        if (auto session = listener_.accept(std::chrono::milliseconds(kStopCheckMs))) {
            {
                const std::lock_guard lock(mutex_);
                serving_ = true;
                ++connections_;
                activeSession_ = session->descriptor();
            }
            // Sessions are served one at a time; further connections wait until this returns.
            serve(std::move(*session));
            const std::lock_guard lock(mutex_);
            serving_ = false;
            activeSession_ = loopback::kNoSocket;
        } else {
            const std::lock_guard lock(mutex_);
            ++emptyAccepts_;
        }
    }
}

ScriptedServer::Handler ScriptedServer::handlerFor(const std::string& verb)
{
    const std::lock_guard lock(mutex_);
    if (auto queued = once_.find(verb); queued != once_.end() && !queued->second.empty()) {
        Handler handler = std::move(queued->second.front());
        queued->second.pop_front();
        return handler;
    }
    if (auto entry = table_.find(verb); entry != table_.end())
        return entry->second;
    // An empty handler makes serve answer 500 and record the line as unexpected.
    return {};
}

void ScriptedServer::serve(ServerSocket session)
{
    std::string greeting;
    {
        const std::lock_guard lock(mutex_);
        greeting = greeting_;
    }
    if (!greeting.empty())
        session.reply(greeting);
    while (session.isOpen()) {
        const auto line = session.readLine();
        if (!line)
            return;
        {
            const std::lock_guard lock(mutex_);
            transcript_.push_back(*line);
        }
        const auto space = line->find(' ');
        // "size a.jpg" gives verb "SIZE" and argument "a.jpg"; "QUIT" gives an empty argument.
        const std::string verb = upper(line->substr(0, space));
        const std::string argument = space == std::string::npos ? "" : line->substr(space + 1);
        if (const Handler handler = handlerFor(verb)) {
            handler(session, argument);
        } else {
            {
                const std::lock_guard lock(mutex_);
                unexpected_.push_back(*line);
            }
            session.reply("500 Unexpected command");
        }
    }
}

} // namespace fotozam::test
