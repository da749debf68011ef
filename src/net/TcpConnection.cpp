#include "net/TcpConnection.h"

#include "net/NetError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fotozam::net {
namespace {

[[noreturn]] void throwSystemError(const char* what)
{
    throw NetError(std::string(what) + ": " + std::strerror(errno));
}

// A write to a connection the peer has closed must fail with EPIPE, not end the program.
void ignoreBrokenPipes()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

int remainingMilliseconds(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Connects a new socket to one address, waiting at most timeout (zero: the system's own limit).
int connectTo(const sockaddr* address, socklen_t length, int family, std::chrono::milliseconds timeout)
{
    ignoreBrokenPipes();
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throwSystemError("socket");
    if (::connect(fd, address, length) != 0 && errno != EINPROGRESS) {
        const int error = errno;
        ::close(fd);
        errno = error;
        throwSystemError("connect");
    }
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    do
        ready = ::poll(&waiting, 1, timeout.count() > 0 ? static_cast<int>(timeout.count()) : -1);
    while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t errorLength = sizeof error;
    if (ready == 0)
        error = ETIMEDOUT;
    else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        throwSystemError("connect");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

TcpConnection TcpConnection::connect(const std::string& host, int port, Milliseconds connectTimeout)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
    if (resolved != 0)
        throw NetError(host + ": " + ::gai_strerror(resolved));
    std::string lastError;
    for (const addrinfo* a = addresses; a; a = a->ai_next) {
        try {
            const int fd = connectTo(a->ai_addr, a->ai_addrlen, a->ai_family, connectTimeout);
            ::freeaddrinfo(addresses);
            return TcpConnection(fd);
        } catch (const NetError& error) {
            lastError = error.what();
        }
    }
    ::freeaddrinfo(addresses);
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
    return TcpConnection(connectTo(reinterpret_cast<sockaddr*>(&peer), length, peer.ss_family, connectTimeout));
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_))
{
}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::waitReadable(std::chrono::steady_clock::time_point deadline) const
{
    pollfd waiting{fd_, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&waiting, 1, remainingMilliseconds(deadline));
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        throwSystemError("poll");
    return ready > 0;
}

std::optional<std::string> TcpConnection::readLine(Milliseconds timeout, std::size_t maxLength)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t scanned = 0;
    for (;;) {
        const auto end = buffer_.find('\n', scanned);
        if ((end == std::string::npos ? buffer_.size() : end) > maxLength)
            throw NetError("Max line length exceeded.");
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end > 0 && buffer_[end - 1] == '\r' ? end - 1 : end);
            buffer_.erase(0, end + 1);
            return line;
        }
        scanned = buffer_.size();
        if (!waitReadable(deadline))
            return std::nullopt;
        char chunk[4096];
        const auto n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0)
            throw NetError("Connection closed by peer");
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwSystemError("recv");
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::size_t TcpConnection::readSome(char* buffer, std::size_t size, Milliseconds timeout)
{
    if (!buffer_.empty()) {
        const std::size_t n = std::min(size, buffer_.size());
        std::memcpy(buffer, buffer_.data(), n);
        buffer_.erase(0, n);
        return n;
    }
    if (fd_ < 0)
        throw NetError("Not connected");
    if (!waitReadable(std::chrono::steady_clock::now() + timeout))
        throw NetError("Timed out waiting for data");
    ssize_t n;
    do
        n = ::recv(fd_, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throwSystemError("recv");
    return static_cast<std::size_t>(n);
}

void TcpConnection::setWriteTimeout(Milliseconds timeout)
{
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void TcpConnection::writeAll(std::string_view bytes)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    while (!bytes.empty()) {
        const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                throw NetError("Timed out sending: the peer takes no data");
            throwSystemError("send");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Through a 256 KiB buffer: on loopback this beat sendfile by a third, and both 64 KiB and 1 MiB
// buffers were slower (bench/ftp_bench.py).
std::size_t TcpConnection::sendFile(int fileDescriptor)
{
    if (fd_ < 0)
        throw NetError("Not connected");
    std::vector<char> buffer(256 * 1024);
    std::size_t sent = 0;
    for (;;) {
        const auto n = ::read(fileDescriptor, buffer.data(), buffer.size());
        if (n == 0)
            return sent;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throwSystemError("read");
        writeAll(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        sent += static_cast<std::size_t>(n);
    }
}

bool TcpConnection::peerClosed() const
{
    if (fd_ < 0)
        return true;
    if (!buffer_.empty())
        return false;
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0)
        return false;
    char byte;
    const auto n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void TcpConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

} // namespace fotozam::net
