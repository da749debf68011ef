#pragma once

// One TCP connection over the system's sockets, plain or in TLS: the transport under the FTP, SMTP and
// HTTP clients. Every wait ends: connecting, the TLS handshake and reading within a given time,
// writing while bytes keep moving.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct ssl_st;

namespace fotozam {
class FileForReading;
}

namespace fotozam::net {

class TlsContext;

// While it lives, every wait of every connection on its thread (connecting, reading, a peer slow to
// take data) calls hook at least every kWaitHookInterval, and so does a transfer between its pieces:
// a program with windows keeps them painted there while it keeps one thread. The hook is not called from
// within itself. A hook may throw to end the wait (a customer's stop): the connection is then left
// as on a failure, and nothing of it leaks.
class ScopedWaitHook {
public:
    static constexpr std::chrono::milliseconds kWaitHookInterval{20};

    explicit ScopedWaitHook(std::function<void()> hook);
    ~ScopedWaitHook();
    ScopedWaitHook(const ScopedWaitHook&) = delete;
    ScopedWaitHook& operator=(const ScopedWaitHook&) = delete;

private:
    const std::function<void()> hook_;
    const std::function<void()>* const previous_;
};

// While it lives, the waits of this thread's connections call no hook: clean-up and goodbyes run
// their own short, bounded course, so a stop asked meanwhile can never throw through them.
class WithoutWaitHook {
public:
    WithoutWaitHook() = default;

private:
    ScopedWaitHook none_{{}};
};

// Waits for duration as the connections wait: calling the wait hook at least every kWaitHookInterval.
void pauseLikeAWait(std::chrono::milliseconds duration);

class TcpConnection {
public:
    using Milliseconds = std::chrono::milliseconds;
    using Deadline = std::chrono::steady_clock::time_point;

    static constexpr Milliseconds defaultConnectTimeout{30000};
    static constexpr Milliseconds defaultStallTimeout{60000};
    // The longest a goodbye (a client's QUIT and its reply) may wait after a failure: it only ends
    // a session that already failed.
    static constexpr Milliseconds goodbyeLimit{5000};

    // Resolves host and connects to the first of its addresses that answers, all within
    // connectTimeout. The name is resolved on a thread of its own while this one waits through the
    // wait hook: the system's resolver has no limit of ours. Throws NetError; TimeoutError when the
    // time ran out.
    static TcpConnection connect(const std::string& host, int port, Milliseconds connectTimeout = defaultConnectTimeout);

    // Connects to another port of the machine at the far end of this connection.
    TcpConnection connectToPeerPort(int port, Milliseconds connectTimeout = defaultConnectTimeout) const;

    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;
    ~TcpConnection();

    bool isOpen() const { return fd_ != -1; }

    // Turns the open connection into a TLS one: the handshake within timeout, the certificate
    // verified as context says for hostName (a name or an IP address). resumeFrom: a TLS connection
    // to the same server whose session this one takes up (FTPS data connections). Bytes received
    // after the peer's go-ahead and before the handshake fail it: read as replies inside TLS, they
    // would let a man in the middle speak for the server. Throws NetError with the reason, the
    // certificate's fault included (TimeoutError for a handshake not answered in time); the
    // connection is then of no further use.
    void startTls(const TlsContext& context, const std::string& hostName, Milliseconds timeout,
                  const TcpConnection* resumeFrom = nullptr);
    bool isTls() const { return ssl_ != nullptr; }

    // The numeric address of this end of the connection ("192.0.2.7", "2001:db8::7"); empty when
    // it cannot be had.
    std::string localAddress() const;

    // The next line without its line end (LF, or CR LF). None when no whole line came by the
    // deadline. Throws NetError when the peer closes first, on a socket error, and LineTooLongError
    // for a line longer than maxLength bytes (the line end not counted).
    std::optional<std::string> readLine(Deadline deadline, std::size_t maxLength = maxLineLength);

    // Up to size bytes, waiting until the deadline for the first; 0 when the peer has closed. Throws
    // NetError on a socket error, TimeoutError when nothing came by the deadline.
    std::size_t readSome(char* buffer, std::size_t size, Deadline deadline);

    // Throws TimeoutError when the peer has taken no byte for the stall time-out (60 s unless set),
    // counted from the last byte it took; NetError on a socket error.
    void writeAll(std::string_view bytes);
    void setStallTimeout(Milliseconds timeout) { stallTimeout_ = timeout; }

    // Sends up to size bytes of an open file from its current position, a piece at a time (never
    // the whole file in memory), telling taken the bytes the network has taken so far after each
    // piece: those handed over less those still waiting in this end's buffer. Returns the number of
    // bytes handed over: fewer when the file ended first.
    std::size_t sendFile(FileForReading& file, std::size_t size, const std::function<void(std::size_t)>& taken = {});

    // Waits until the peer has taken every byte handed over (none left in this end's buffer),
    // telling taken the bytes of handedOver taken as they go. Throws TimeoutError when none moved
    // for the stall time-out, NetError when the connection fails (a reset ends the wait at once).
    // Where the system cannot tell, returns at once. Returns early, bytes still unsent, once input
    // waits on answers (the control connection, whose reply says how the transfer ended).
    void waitUntilTaken(std::size_t handedOver, const std::function<void(std::size_t)>& taken = {},
                        const TcpConnection* answers = nullptr);
    // The bytes handed over that still wait in this end's buffer (0 where the system cannot tell).
    std::size_t unsentBytes() const;

    // Whether bytes (or the peer's close) wait to be read, without waiting.
    bool inputWaiting() const;

    // Whether the peer has closed the connection, without waiting. Data not yet read counts as open;
    // in TLS, a close_notify waiting unread counts as closed.
    bool peerClosed() const;

    // Whether an operation failed or a wait ran out on this connection: the conversation is out of
    // step or the connection dead, so a goodbye through it would only wait.
    bool broken() const { return broken_; }

    // Closes; a TLS connection says so first (close_notify), without waiting for an answer.
    void close();

    // Ends the sending of a transfer so that the peer surely gets every byte: TLS's close_notify,
    // the end of the stream, then what the peer still sends is read and dropped until it closes
    // too, for at most timeout (closing with unread bytes would reset the connection, and the peer
    // could lose the end of the data). Then closes. Whether the peer got it all, its own answer
    // says (an FTP server's reply); a failure here only closes. A clean-up: it never calls the wait
    // hook, so wait for the data to be taken first (waitUntilTaken), where a stop can land.
    void finish(Milliseconds timeout) noexcept;
    static constexpr Milliseconds finishLimit{5000};

    static constexpr std::size_t maxLineLength = 64 * 1024;

private:
    // One try to move bytes without waiting: the count moved, 0 when the peer has closed (reading),
    // or -1 with the event to wait for before the next try.
    struct Moved {
        long count;
        short waitFor;
    };

    explicit TcpConnection(std::intptr_t socket) : fd_(socket) {}
    // Whether the socket became ready (sockets::kReadable, kWritable) before the deadline.
    bool waitFor(short readiness, Deadline deadline) const;
    Moved receive(char* buffer, std::size_t size);
    std::optional<std::string> takeLine(Deadline deadline, std::size_t maxLength);
    // Says close_notify, without waiting for an answer, and leaves plain TCP.
    void endTls() noexcept;
    // Runs an operation; when it fails (NetError), the connection is broken. A stop thrown by the
    // wait hook breaks it only when it left a line half written (wrote tells).
    template <typename Operation>
    auto breaksOnFailure(Operation operation, const bool* wrote = nullptr);
    Moved transmit(const char* bytes, std::size_t size);

    // The system's socket (sockets::Socket).
    std::intptr_t fd_ = -1;
    ssl_st* ssl_ = nullptr;
    std::string buffer_;
    Milliseconds stallTimeout_ = defaultStallTimeout;
    bool broken_ = false;
};

} // namespace fotozam::net
