/*
 * Implements the same loopback helpers with Winsock 2, where a Socket holds the SOCKET handle cast
 * to intptr_t. listen() and connect() call net::sockets::startUsingSockets before creating a
 * socket. Waits use select with a timeval built from milliseconds. Sizes passed to send and recv
 * are clamped to fit Winsock's int lengths.
 */
#include "support/LoopbackSockets.h"

#include "net/Sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

namespace fotozam::test::loopback {
namespace {

SOCKET handleOf(Socket socket)
{
    return static_cast<SOCKET>(socket);
}

sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
}

int clamped(std::size_t size)
{
    // Sizes above 2^30 bytes are cut to 2^30, so one call moves at most that much and callers must
    // rely on the count it returns.
    return static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
}

} // namespace

Socket listen(int& port)
{
    // Runs before socket() in both functions that create sockets, so it comes before any socket
    // this file makes.
    net::sockets::startUsingSockets();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = loopbackAddress(0);
    // int, as Winsock's bind and getsockname take it.
    int length = sizeof address;
    if (socket == INVALID_SOCKET || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(socket, 8) != 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (socket != INVALID_SOCKET)
            ::closesocket(socket);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return static_cast<Socket>(socket);
}

Socket accept(Socket listener, int timeoutMs)
{
    // select first applies the timeout; accept then finds a waiting connection.
    if (!readable(listener, timeoutMs))
        return kNoSocket;
    const SOCKET socket = ::accept(handleOf(listener), nullptr, nullptr);
    return socket == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(socket);
}

Socket connect(int port)
{
    net::sockets::startUsingSockets();
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = loopbackAddress(port);
    if (socket != INVALID_SOCKET && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return static_cast<Socket>(socket);
    if (socket != INVALID_SOCKET)
        ::closesocket(socket);
    return kNoSocket;
}

bool readable(Socket socket, int timeoutMs)
{
    fd_set waiting;
    FD_ZERO(&waiting);
    FD_SET(handleOf(socket), &waiting);
    // For example, 2500 ms gives 2 s and 500000 µs.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores the first argument of select, so 0 is passed.
    return ::select(0, &waiting, nullptr, nullptr, &limit) > 0;
}

int readableOf(Socket first, Socket second, int timeoutMs)
{
    fd_set waiting;
    FD_ZERO(&waiting);
    FD_SET(handleOf(first), &waiting);
    FD_SET(handleOf(second), &waiting);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (::select(0, &waiting, nullptr, nullptr, &limit) <= 0)
        return 0;
    // The bits mean the same as in the POSIX version: 1 for the first socket, 2 for the second, 0
    // on timeout.
    return (FD_ISSET(handleOf(first), &waiting) ? 1 : 0) | (FD_ISSET(handleOf(second), &waiting) ? 2 : 0);
}

long send(Socket socket, const char* bytes, std::size_t size)
{
    // No flag is passed, because Winsock reports a gone peer as an error return and has no
    // SIGPIPE.
    return ::send(handleOf(socket), bytes, clamped(size), 0);
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    return ::recv(handleOf(socket), buffer, clamped(size), 0);
}

std::size_t waitingBytes(Socket socket)
{
    u_long waiting = 0;
    // A failed ioctlsocket gives 0.
    return ::ioctlsocket(handleOf(socket), FIONREAD, &waiting) == 0 ? waiting : 0;
}

void sendAtOnce(Socket socket)
{
    // A BOOL, passed as a char pointer the way Winsock's setsockopt takes it.
    const BOOL on = TRUE;
    ::setsockopt(handleOf(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void shutdown(Socket socket)
{
    ::shutdown(handleOf(socket), SD_BOTH);
}

void close(Socket socket)
{
    ::closesocket(handleOf(socket));
}

} // namespace fotozam::test::loopback
