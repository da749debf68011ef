#include "net/TcpConnection.h"

#include "net/NetError.h"
#include "net/Tls.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace fotozam::net {
namespace {

[[noreturn]] void throwSystemError(const char* what)
{
    throw NetError(std::string(what) + ": " + std::strerror(errno));
}

[[noreturn]] void throwTlsError(const char* what)
{
    const unsigned long code = ERR_get_error();
    char text[256] = "the connection broke";
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    throw NetError(std::string(what) + ": " + text);
}

// The readiness a TLS call that moved nothing waits for; 0 when it failed instead.
short tlsWaitFor(int sslError)
{
    return sslError == SSL_ERROR_WANT_READ ? POLLIN : sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
}

// A write to a connection the peer has closed must fail with EPIPE, not end the program.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

using Deadline = TcpConnection::Deadline;

// Each thread has its own: a session sent from a thread of its own stops at that thread's hook.
thread_local std::function<void()> waitHook;
thread_local bool inWaitHook = false;
thread_local auto lastWaitHookCall = std::chrono::steady_clock::now();

// Calls the wait hook when one is set and its interval has passed since the last call.
void callWaitHookIfDue()
{
    if (!waitHook || inWaitHook)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastWaitHookCall < ScopedWaitHook::kWaitHookInterval)
        return;
    inWaitHook = true;
    try {
        waitHook();
    } catch (...) {
        inWaitHook = false;
        throw;
    }
    inWaitHook = false;
    lastWaitHookCall = std::chrono::steady_clock::now();
}

int remainingMilliseconds(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 1000 * 60 * 60));
}

// Whether fd became ready for events before the deadline. With a wait hook, waits in short slices
// and calls it between them when due: on virtual machines a long sleep can wake up a hundred
// milliseconds late, a short one hardly ever (bench/UiStallBench.cpp). Readiness is looked at before
// the hook: a reply already there is taken, not lost to a stop asked meanwhile.
bool pollUntil(int fd, short events, Deadline deadline)
{
    constexpr int kHookedSliceMilliseconds = 5;
    for (int slice = 0;; slice = waitHook && !inWaitHook ? std::min(remainingMilliseconds(deadline), kHookedSliceMilliseconds)
                                                          : remainingMilliseconds(deadline)) {
        pollfd waiting{fd, events, 0};
        const int ready = ::poll(&waiting, 1, slice);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            throwSystemError("poll");
        callWaitHookIfDue();
        if (ready == 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

// Connects a new non-blocking socket to one address by the deadline. The socket stays
// non-blocking: every wait on it is a poll with a limit.
int connectTo(const sockaddr* address, socklen_t length, int family, Deadline deadline)
{
    ignoreBrokenPipes();
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throwSystemError("socket");
    int error = 0;
    if (::connect(fd, address, length) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            error = 0;
            socklen_t errorLength = sizeof error;
            try {
                if (!pollUntil(fd, POLLOUT, deadline))
                    error = ETIMEDOUT;
                else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0)
                    error = errno;
            } catch (const NetError&) {
                error = errno;
            } catch (...) {
                ::close(fd);
                throw;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        if (error == ETIMEDOUT)
            throw TimeoutError(std::string("connect: ") + std::strerror(error));
        errno = error;
        throwSystemError("connect");
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// One name resolution: getaddrinfo's answer, shared by the thread that asks and the one that waits.
struct Resolution {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int result = 0;
    addrinfo* addresses = nullptr;

    ~Resolution()
    {
        if (addresses)
            ::freeaddrinfo(addresses);
    }
};

// The addresses of host by the deadline. An address needs no resolver and is read at once; a name
// is resolved on a thread of its own, which a resolver that never answers leaves behind, and the
// waiting thread calls the wait hook meanwhile.
std::shared_ptr<Resolution> resolve(const std::string& host, int port, Deadline deadline)
{
    auto resolution = std::make_shared<Resolution>();
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    resolution->result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &resolution->addresses);
    if (resolution->result == EAI_NONAME) {
        std::thread([resolution, host, service, hints]() mutable {
            hints.ai_flags = 0;
            addrinfo* addresses = nullptr;
            const int result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
            const std::lock_guard lock(resolution->mutex);
            resolution->result = result;
            resolution->addresses = addresses;
            resolution->done = true;
            resolution->finished.notify_all();
        }).detach();
        constexpr std::chrono::milliseconds kSlice{5};
        for (;;) {
            {
                std::unique_lock lock(resolution->mutex);
                if (resolution->finished.wait_for(lock, kSlice, [&] { return resolution->done; }))
                    break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                throw TimeoutError(host + ": the name was not resolved within the time-out");
            callWaitHookIfDue();
        }
    }
    if (resolution->result != 0)
        throw NetError(host + ": " + ::gai_strerror(resolution->result));
    return resolution;
}

} // namespace

void pauseLikeAWait(std::chrono::milliseconds duration)
{
    pollUntil(-1, 0, std::chrono::steady_clock::now() + duration);
}

ScopedWaitHook::ScopedWaitHook(std::function<void()> hook) : previous_(std::exchange(waitHook, std::move(hook))) {}

ScopedWaitHook::~ScopedWaitHook()
{
    waitHook = std::move(previous_);
}

TcpConnection TcpConnection::connect(const std::string& host, int port, Milliseconds connectTimeout)
{
    const Deadline deadline = std::chrono::steady_clock::now() + connectTimeout;
    const std::shared_ptr<Resolution> resolution = resolve(host, port, deadline);
    std::string lastError = host + ": no address";
    bool lastTimedOut = false;
    for (const addrinfo* a = resolution->addresses; a; a = a->ai_next) {
        try {
            return TcpConnection(connectTo(a->ai_addr, a->ai_addrlen, a->ai_family, deadline));
        } catch (const TimeoutError& error) {
            lastError = error.what();
            lastTimedOut = true;
        } catch (const NetError& error) {
            lastError = error.what();
            lastTimedOut = false;
        }
    }
    if (lastTimedOut)
        throw TimeoutError(lastError);
    throw NetError(lastError);
}

TcpConnection TcpConnection::connectToPeerPort(int port, Milliseconds connectTimeout) const
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        throwSystemError("getpeername");
    if (peer.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port = htons(static_cast<std::uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in*>(&peer)->sin_port = htons(static_cast<std::uint16_t>(port));
    return TcpConnection(connectTo(reinterpret_cast<sockaddr*>(&peer), length, peer.ss_family,
                                   std::chrono::steady_clock::now() + connectTimeout));
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), ssl_(std::exchange(other.ssl_, nullptr)), buffer_(std::move(other.buffer_)),
      stallTimeout_(other.stallTimeout_), broken_(other.broken_)
{
}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        ssl_ = std::exchange(other.ssl_, nullptr);
        buffer_ = std::move(other.buffer_);
        stallTimeout_ = other.stallTimeout_;
        broken_ = other.broken_;
    }
    return *this;
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::waitFor(short events, Deadline deadline) const
{
    return pollUntil(fd_, events, deadline);
}

template <typename Operation>
auto TcpConnection::breaksOnFailure(Operation operation, const bool* wrote)
{
    try {
        return operation();
    } catch (const NetError&) {
        broken_ = true;
        throw;
    } catch (...) {
        if (wrote && *wrote)
            broken_ = true;
        throw;
    }
}

void TcpConnection::startTls(const TlsContext& context, const std::string& hostName, Milliseconds timeout,
                             const TcpConnection* resumeFrom)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    // A handshake half done leaves nothing to say goodbye through, whatever ended it.
    const bool halfDone = true;
    breaksOnFailure([&] {
        if (!buffer_.empty())
            throw NetError("TLS: the server sent more after its go-ahead, before the handshake");
        ssl_ = SSL_new(context.native());
        if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1)
            throwTlsError("TLS");
        // An address is checked as an address; a name is also sent, for servers of several names.
        X509_VERIFY_PARAM* check = SSL_get0_param(ssl_);
        if (X509_VERIFY_PARAM_set1_ip_asc(check, hostName.c_str()) != 1) {
            X509_VERIFY_PARAM_set1_host(check, hostName.c_str(), 0);
            SSL_set_tlsext_host_name(ssl_, hostName.c_str());
        }
        if (resumeFrom && resumeFrom->ssl_)
            if (SSL_SESSION* session = SSL_get1_session(resumeFrom->ssl_)) {
                SSL_set_session(ssl_, session);
                SSL_SESSION_free(session);
            }
        const Deadline deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const int result = SSL_connect(ssl_);
            if (result == 1)
                return;
            const short wait = tlsWaitFor(SSL_get_error(ssl_, result));
            if (wait == 0) {
                const long verification = SSL_get_verify_result(ssl_);
                if ((SSL_get_verify_mode(ssl_) & SSL_VERIFY_PEER) && verification != X509_V_OK)
                    throw NetError(std::string("TLS: the server's certificate is refused: ")
                                   + X509_verify_cert_error_string(verification));
                throwTlsError("TLS handshake");
            }
            if (!waitFor(wait, deadline))
                throw TimeoutError("TLS handshake: no answer within the time-out");
        }
    }, &halfDone);
}

TcpConnection::Moved TcpConnection::receive(char* buffer, std::size_t size)
{
    if (!ssl_) {
        const auto n = ::recv(fd_, buffer, size, 0);
        if (n >= 0)
            return {static_cast<long>(n), 0};
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return {-1, POLLIN};
        throwSystemError("recv");
    }
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0)
        return {n, 0};
    const int error = SSL_get_error(ssl_, n);
    if (const short wait = tlsWaitFor(error))
        return {-1, wait};
    // A peer that closes without saying so in TLS has closed all the same.
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno == 0))
        return {0, 0};
    throwTlsError("TLS read");
}

TcpConnection::Moved TcpConnection::transmit(const char* bytes, std::size_t size)
{
    if (!ssl_) {
        const auto n = ::send(fd_, bytes, size, MSG_NOSIGNAL);
        if (n >= 0)
            return {static_cast<long>(n), 0};
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return {-1, POLLOUT};
        throwSystemError("send");
    }
    ERR_clear_error();
    const int n = SSL_write(ssl_, bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0)
        return {n, 0};
    if (const short wait = tlsWaitFor(SSL_get_error(ssl_, n)))
        return {-1, wait};
    throwTlsError("TLS write");
}

std::optional<std::string> TcpConnection::readLine(Deadline deadline, std::size_t maxLength)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    return breaksOnFailure([&] { return takeLine(deadline, maxLength); });
}

std::optional<std::string> TcpConnection::takeLine(Deadline deadline, std::size_t maxLength)
{
    std::size_t scanned = 0;
    for (;;) {
        const auto end = buffer_.find('\n', scanned);
        const bool crBeforeEnd = end != std::string::npos ? end > 0 && buffer_[end - 1] == '\r'
                                                          : !buffer_.empty() && buffer_.back() == '\r';
        const std::size_t length = (end == std::string::npos ? buffer_.size() : end) - (crBeforeEnd ? 1 : 0);
        if (length > maxLength)
            throw LineTooLongError();
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, length);
            buffer_.erase(0, end + 1);
            return line;
        }
        scanned = buffer_.size();
        char chunk[4096];
        const Moved moved = receive(chunk, sizeof chunk);
        if (moved.count == 0)
            throw NetError("Connection closed by peer");
        if (moved.count > 0)
            buffer_.append(chunk, static_cast<std::size_t>(moved.count));
        else if (!waitFor(moved.waitFor, deadline)) {
            broken_ = true;
            return std::nullopt;
        }
    }
}

std::size_t TcpConnection::readSome(char* buffer, std::size_t size, Deadline deadline)
{
    if (!buffer_.empty()) {
        const std::size_t n = std::min(size, buffer_.size());
        std::memcpy(buffer, buffer_.data(), n);
        buffer_.erase(0, n);
        return n;
    }
    if (fd_ < 0)
        throw NetError("Not connected");
    return breaksOnFailure([&] {
        for (;;) {
            const Moved moved = receive(buffer, size);
            if (moved.count >= 0)
                return static_cast<std::size_t>(moved.count);
            if (!waitFor(moved.waitFor, deadline))
                throw TimeoutError("Timed out waiting for data");
        }
    });
}

void TcpConnection::writeAll(std::string_view bytes)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    bool wrote = false;
    breaksOnFailure([&] {
        Deadline stalled = std::chrono::steady_clock::now() + stallTimeout_;
        while (!bytes.empty()) {
            const Moved moved = transmit(bytes.data(), bytes.size());
            if (moved.count > 0) {
                wrote = true;
                bytes.remove_prefix(static_cast<std::size_t>(moved.count));
                stalled = std::chrono::steady_clock::now() + stallTimeout_;
                if (!bytes.empty())
                    callWaitHookIfDue();
            } else if (!waitFor(moved.waitFor, stalled)) {
                throw TimeoutError("Timed out sending: the peer takes no data");
            }
        }
    }, &wrote);
}

// Through a 256 KiB buffer: on loopback this beat sendfile by a third, and both 64 KiB and 1 MiB
// buffers were slower (bench/ftp_bench.py).
std::size_t TcpConnection::sendFile(int fileDescriptor, std::size_t size, const std::function<void(std::size_t)>& taken)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    std::vector<char> buffer(256 * 1024);
    std::size_t sent = 0;
    while (sent < size) {
        const auto n = ::read(fileDescriptor, buffer.data(), std::min(buffer.size(), size - sent));
        if (n == 0)
            return sent;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throwSystemError("read");
        writeAll(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        sent += static_cast<std::size_t>(n);
        if (taken)
            taken(sent - std::min(sent, unsentBytes()));
        // Between pieces too: a fast network may never make a piece wait.
        callWaitHookIfDue();
    }
    return sent;
}

void TcpConnection::waitUntilTaken(std::size_t handedOver, const std::function<void(std::size_t)>& taken)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    breaksOnFailure([&] {
        // No event tells that the buffer emptied: it is looked at again after a pause that starts
        // short (a fast network empties it in microseconds, and each photo waits here once) and
        // grows to a few milliseconds. A reset empties it, and the peer's reply then says what
        // happened.
        constexpr auto kFirstLook = std::chrono::microseconds(20);
        constexpr auto kLongestLook = std::chrono::microseconds(5000);
        auto look = kFirstLook;
        std::size_t unsent = unsentBytes();
        Deadline stalled = std::chrono::steady_clock::now() + stallTimeout_;
        while (unsent > 0) {
            std::this_thread::sleep_for(look);
            look = std::min(look * 2, kLongestLook);
            callWaitHookIfDue();
            const std::size_t now = unsentBytes();
            if (now < unsent) {
                unsent = now;
                stalled = std::chrono::steady_clock::now() + stallTimeout_;
                if (taken)
                    taken(handedOver - std::min(handedOver, unsent));
            } else if (std::chrono::steady_clock::now() >= stalled) {
                throw TimeoutError("Timed out sending: the peer takes no data");
            }
        }
    });
}

std::size_t TcpConnection::unsentBytes() const
{
    int unsent = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &unsent) != 0 || unsent < 0)
        return 0;
    return static_cast<std::size_t>(unsent);
}

std::string TcpConnection::localAddress() const
{
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    char text[NI_MAXHOST] = {};
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0
        || ::getnameinfo(reinterpret_cast<sockaddr*>(&local), length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

bool TcpConnection::peerClosed() const
{
    if (fd_ < 0)
        return true;
    if (!buffer_.empty() || (ssl_ && SSL_pending(ssl_) > 0))
        return false;
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0)
        return false;
    if (ssl_) {
        // What waits may be a record that is no data: the peer's close_notify, or a session ticket.
        char byte;
        ERR_clear_error();
        const int n = SSL_peek(ssl_, &byte, 1);
        const int error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, n);
        ERR_clear_error();
        return error != SSL_ERROR_NONE && error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
    }
    char byte;
    const auto n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void TcpConnection::finish(Milliseconds timeout) noexcept
{
    if (fd_ < 0)
        return;
    const WithoutWaitHook cleanUp;
    endTls();
    ::shutdown(fd_, SHUT_WR);
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    char dropped[4096];
    try {
        for (;;) {
            const Moved moved = receive(dropped, sizeof dropped);
            if (moved.count == 0 || (moved.count < 0 && !waitFor(moved.waitFor, deadline)))
                break;
        }
    } catch (const NetError&) {
        // The peer's reply says whether the data came; there is nothing more to read here.
    }
    close();
}

void TcpConnection::endTls() noexcept
{
    if (!ssl_)
        return;
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
}

void TcpConnection::close()
{
    endTls();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

} // namespace fotozam::net
