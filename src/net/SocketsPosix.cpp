/*
 * Implements the socket layer with POSIX file descriptors. Sockets are created non-blocking and
 * close-on-exec, waits are poll calls with a limit, and errors are read from errno. SIGPIPE is
 * ignored once per process, so a write to a connection the peer closed returns EPIPE instead of
 * ending the program.
 */
#include "net/Sockets.h"

#include "SystemSockets.h"
#include "net/NetError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace fotozam::net::sockets {
namespace {

int fdOf(Socket socket)
{
    return static_cast<int>(socket);
}

short pollEvents(short readiness)
{
    return static_cast<short>(((readiness & kReadable) ? POLLIN : 0) | ((readiness & kWritable) ? POLLOUT : 0));
}

} // namespace

// TLS writes go through write(), which has no MSG_NOSIGNAL.
void startUsingSockets()
{
    static std::once_flag once;
    // call_once installs the handler a single time, even when several threads make their first
    // socket call at once.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

Socket open(int family)
{
    startUsingSockets();
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw NetError(std::string("socket: ") + std::strerror(errno));
    return fd;
}

void close(Socket socket)
{
    ::close(fdOf(socket));
}

int beginConnect(Socket socket, const Address& address)
{
    // A non-blocking connect usually fails with EINPROGRESS while the handshake runs. That case
    // and an immediate success both give 0, and the caller then waits for kWritable and reads
    // pendingError.
    if (::connect(fdOf(socket), reinterpret_cast<const sockaddr*>(address.bytes.data()), static_cast<socklen_t>(address.length)) == 0
        || errno == EINPROGRESS)
        return 0;
    return errno;
}

int pendingError(Socket socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it. If getsockopt itself fails, its own errno is returned
    // instead.
    return ::getsockopt(fdOf(socket), SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

void sendAtOnce(Socket socket)
{
    const int on = 1;
    ::setsockopt(fdOf(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int waitFor(Socket socket, short readiness, int milliseconds)
{
    // For kNoSocket the descriptor is -1, which poll ignores, so the call only sleeps for the
    // given milliseconds.
    pollfd waiting{fdOf(socket), socket == kNoSocket ? short(0) : pollEvents(readiness), 0};
    const int ready = ::poll(&waiting, 1, milliseconds);
    // An interrupted poll counts as "not yet" (0), so the caller checks its deadline again and
    // loops.
    return ready < 0 && errno == EINTR ? 0 : ready;
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    return ::recv(fdOf(socket), buffer, size, 0);
}

long transmit(Socket socket, const char* bytes, std::size_t size)
{
    return ::send(fdOf(socket), bytes, size, MSG_NOSIGNAL);
}

bool peerHasClosed(Socket socket)
{
    pollfd waiting{fdOf(socket), POLLIN, 0};
    if (::poll(&waiting, 1, 0) <= 0)
        return false;
    char byte;
    const auto n = ::recv(fdOf(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // MSG_PEEK leaves the byte for the next read. A result of 0 means an orderly close, and an
    // error that is not a retry, such as a reset, also counts as closed.
    return n == 0 || (n < 0 && !isRetry(errno));
}

void endSending(Socket socket)
{
    ::shutdown(fdOf(socket), SHUT_WR);
}

std::size_t unsentBytes(Socket socket)
{
    int unsent = 0;
    // SIOCOUTQ reports the bytes still queued for sending. A failed ioctl or a negative count
    // gives 0.
    if (::ioctl(fdOf(socket), SIOCOUTQ, &unsent) != 0 || unsent < 0)
        return 0;
    return static_cast<std::size_t>(unsent);
}

int lastSocketError()
{
    return errno;
}

bool isRetry(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

bool isTimeout(int error)
{
    return error == ETIMEDOUT;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

} // namespace fotozam::net::sockets
