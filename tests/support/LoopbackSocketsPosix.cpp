/*
 * Implements the loopback socket helpers with BSD sockets. A Socket is a file descriptor widened
 * to intptr_t, which fdOf narrows back. Sockets are created close-on-exec so that spawned
 * children, such as the lab, do not inherit them, and every wait uses poll.
 */
#include "support/LoopbackSockets.h"

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fotozam::test::loopback {
namespace {

int fdOf(Socket socket)
{
    return static_cast<int>(socket);
}

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

} // namespace

Socket listen(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, and getsockname then writes the chosen one back
    // into address.
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    // If any step of the chain fails, the descriptor is closed before throwing. The backlog allows
    // 8 pending connections.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

Socket accept(Socket listener, int timeoutMs)
{
    // Polling first is what applies the timeout; after that, accept4 finds a waiting connection.
    if (!readable(listener, timeoutMs))
        return kNoSocket;
    const int fd = ::accept4(fdOf(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? kNoSocket : fd;
}

Socket connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return kNoSocket;
}

bool readable(Socket socket, int timeoutMs)
{
    pollfd waiting{fdOf(socket), POLLIN, 0};
    // A timeout or an error gives false. A hang-up also ends poll with a result, so a peer that
    // has closed counts as readable.
    return ::poll(&waiting, 1, timeoutMs) > 0;
}

int readableOf(Socket first, Socket second, int timeoutMs)
{
    pollfd both[] = {{fdOf(first), POLLIN, 0}, {fdOf(second), POLLIN, 0}};
    if (::poll(both, 2, timeoutMs) <= 0)
        return 0;
    // Any nonzero revents, including a hang-up or an error, sets the bit: only the second ready
    // gives 2, both give 3, a timeout gives 0.
    return (both[0].revents ? 1 : 0) | (both[1].revents ? 2 : 0);
}

long send(Socket socket, const char* bytes, std::size_t size)
{
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
    return ::send(fdOf(socket), bytes, size, MSG_NOSIGNAL);
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    return ::recv(fdOf(socket), buffer, size, 0);
}

std::size_t waitingBytes(Socket socket)
{
    int waiting = 0;
    // A failed ioctl or a negative count gives 0.
    return ::ioctl(fdOf(socket), FIONREAD, &waiting) == 0 && waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

void sendAtOnce(Socket socket)
{
    const int on = 1;
    ::setsockopt(fdOf(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void shutdown(Socket socket)
{
    ::shutdown(fdOf(socket), SHUT_RDWR);
}

void close(Socket socket)
{
    ::close(fdOf(socket));
}

} // namespace fotozam::test::loopback
