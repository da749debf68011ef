#pragma once

// A scripted line-protocol server for protocol tests. It listens on 127.0.0.1 at a free port (ready
// as soon as it is constructed: no sleeping), greets every connection, answers each command from a
// table by its verb, plays one-shot faults, records every line it receives, and records any command
// it was not told about (answering it "500"), so that a test can fail loudly on it.

#include "support/LoopbackSockets.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace fotozam::test {

// The server's end of one connection (a control connection or a data connection).
class ServerSocket {
public:
    explicit ServerSocket(loopback::Socket socket) : fd_(socket) {}
    ServerSocket(ServerSocket&& other) noexcept;
    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;
    ~ServerSocket();

    // Sends the text as it is; reply() adds CR LF. False once the peer has gone.
    bool send(std::string_view bytes);
    void reply(std::string_view line) { send(std::string(line) + "\r\n"); }

    // The next line without its CR LF; none when the peer closed or nothing came within 5 s.
    std::optional<std::string> readLine();
    // Everything until the peer closes (at most 5 s of silence between pieces).
    std::string readAll();
    // At least count bytes or what came before the peer closed.
    std::string readBytes(std::size_t count);
    void close();
    bool isOpen() const { return fd_ != loopback::kNoSocket; }
    loopback::Socket descriptor() const { return fd_; }
    // The socket, now the caller's to close.
    loopback::Socket release() { return std::exchange(fd_, loopback::kNoSocket); }
    // What has arrived but not been read as lines yet: for checking that a client sent commands
    // in one batch.
    const std::string& buffered() const { return buffer_; }

private:
    bool fill();
    loopback::Socket fd_;
    std::string buffer_;
};

// A listening socket on 127.0.0.1 at a free port.
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int port() const { return port_; }
    // The next connection, or none within the timeout.
    std::optional<ServerSocket> accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void close();

private:
    int port_ = 0;
    loopback::Socket fd_;
};

class ScriptedServer {
public:
    // Handles one command; argument is what follows the verb and one space.
    using Handler = std::function<void(ServerSocket& session, const std::string& argument)>;

    explicit ScriptedServer(std::string greeting);
    virtual ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return listener_.port(); }

    // The reply (one or more lines joined by CR LF) or the handler for every command with this
    // verb (matched without regard to letter case).
    void on(const std::string& verb, std::string reply);
    void on(const std::string& verb, Handler handler);
    // For the next command with this verb only: another reply, a close of the connection without a
    // reply, or silence (no reply; the connection stays open).
    void once(const std::string& verb, std::string reply);
    void closeOn(const std::string& verb);
    void silentOn(const std::string& verb);
    void setGreeting(std::string greeting);

    // Every line received, in order, across connections.
    std::vector<std::string> transcript() const;
    // The commands no table entry answered.
    std::vector<std::string> unexpected() const;
    // How many connections the server has accepted.
    int connections() const;
    // Waits until the client has closed every connection it opened, queued ones included (at most 5 s).
    void waitUntilIdle() const;

protected:
    // Adds a line a handler read itself to the transcript.
    void record(const std::string& line);
    // Ends the session under way and the server's thread; again, nothing. A server whose handlers
    // touch members of its own calls it first in its destructor: they die before this class's.
    void stopServing();
    // The handler the next command with this verb gets.
    Handler handlerFor(const std::string& verb);

private:
    void run();
    void serve(ServerSocket session);

    Listener listener_;
    mutable std::mutex mutex_;
    std::string greeting_;
    std::map<std::string, Handler> table_;
    std::map<std::string, std::deque<Handler>> once_;
    std::vector<std::string> transcript_;
    std::vector<std::string> unexpected_;
    bool serving_ = false;
    int connections_ = 0;
    int emptyAccepts_ = 0;  // accepts that found no connection waiting
    loopback::Socket activeSession_ = loopback::kNoSocket;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace fotozam::test
