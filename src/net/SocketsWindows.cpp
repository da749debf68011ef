#include "net/Sockets.h"

#include "SystemSockets.h"
#include "net/NetError.h"

#include <algorithm>
#include <mutex>

namespace fotozam::net::sockets {
namespace {

SOCKET handleOf(Socket socket)
{
    return static_cast<SOCKET>(socket);
}

int clampedLength(std::size_t size)
{
    return static_cast<int>(std::min<std::size_t>(size, 1 << 30));
}

} // namespace

// Winsock serves a process only after WSAStartup; the process's end cleans up after it.
void startUsingSockets()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Not inherited by programs this one starts (WSA_FLAG_NO_HANDLE_INHERIT), as CLOEXEC on POSIX.
Socket open(int family)
{
    startUsingSockets();
    const SOCKET socket = ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        throw NetError("socket: " + errorText(::WSAGetLastError()));
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(socket);
        throw NetError("socket: " + errorText(error));
    }
    return static_cast<Socket>(socket);
}

void close(Socket socket)
{
    ::closesocket(handleOf(socket));
}

int beginConnect(Socket socket, const Address& address)
{
    if (::connect(handleOf(socket), reinterpret_cast<const sockaddr*>(address.bytes.data()), address.length) == 0)
        return 0;
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK ? 0 : error;
}

int pendingError(Socket socket)
{
    int error = 0;
    int length = sizeof error;
    return ::getsockopt(handleOf(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0
               ? error
               : ::WSAGetLastError();
}

void sendAtOnce(Socket socket)
{
    const BOOL on = TRUE;
    ::setsockopt(handleOf(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// select rather than WSAPoll, which does not report a connection that was refused. Windows reports a
// refused connection only among the failed sockets, and Wine's server fails when a socket is in two
// sets at once: a wait for room to write looks at the socket's pending error between short selects.
int waitFor(Socket socket, short readiness, int milliseconds)
{
    if (socket == kNoSocket) {
        ::Sleep(static_cast<DWORD>(milliseconds));
        return 0;
    }
    constexpr int kErrorLookMilliseconds = 20;
    for (int left = milliseconds;;) {
        const int slice = (readiness & kWritable) ? std::min(left, kErrorLookMilliseconds) : left;
        fd_set waiting;
        FD_ZERO(&waiting);
        FD_SET(handleOf(socket), &waiting);
        timeval limit{slice / 1000, (slice % 1000) * 1000};
        const int ready = (readiness & kWritable) ? ::select(0, nullptr, &waiting, nullptr, &limit)
                                                  : ::select(0, &waiting, nullptr, nullptr, &limit);
        if (ready != 0)
            return ready == SOCKET_ERROR ? -1 : ready;
        if ((readiness & kWritable) && pendingError(socket) != 0)
            return 1;
        left -= slice;
        if (left <= 0)
            return 0;
    }
}

long receive(Socket socket, char* buffer, std::size_t size)
{
    const int n = ::recv(handleOf(socket), buffer, clampedLength(size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

long transmit(Socket socket, const char* bytes, std::size_t size)
{
    const int n = ::send(handleOf(socket), bytes, clampedLength(size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

bool peerHasClosed(Socket socket)
{
    if (waitFor(socket, kReadable, 0) <= 0)
        return false;
    char byte;
    const int n = ::recv(handleOf(socket), &byte, 1, MSG_PEEK);
    return n == 0 || (n == SOCKET_ERROR && !isRetry(::WSAGetLastError()));
}

void endSending(Socket socket)
{
    ::shutdown(handleOf(socket), SD_SEND);
}

// Winsock does not say how much of its send buffer the peer has yet to take.
std::size_t unsentBytes(Socket)
{
    return 0;
}

int lastSocketError()
{
    return ::WSAGetLastError();
}

bool isRetry(int error)
{
    return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
}

bool isTimeout(int error)
{
    return error == WSAETIMEDOUT;
}

std::string errorText(int error)
{
    return systemErrorText(error);
}

} // namespace fotozam::net::sockets
