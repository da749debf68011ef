#pragma once

// The system's TCP sockets in the few operations TcpConnection needs: BSD sockets on POSIX, Winsock 2
// on Windows. Every socket is non-blocking, and a write to a connection the peer closed fails with an
// error instead of ending the program. Failures give the system's error code (lastSocketError).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fotozam::net::sockets {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// What a wait is for.
enum Readiness : short { kReadable = 1, kWritable = 2 };

// A socket address as the system gives it.
struct Address {
    std::array<unsigned char, 128> bytes{};
    int length = 0;
    int family = 0;
};

// The addresses of host and port, or the resolver's reason. numericOnly: without asking a resolver,
// for a host that is an address; notAnAddress then tells that it is a name.
struct Resolved {
    std::vector<Address> addresses;
    std::string error;
    bool notAnAddress = false;
};
Resolved resolve(const std::string& host, int port, bool numericOnly);

// Readies the system's sockets for this process, once (Winsock's start; on POSIX a write to a closed
// connection made an error instead of a signal). Every operation here that needs it calls it.
void startUsingSockets();

// A new non-blocking stream socket; throws NetError.
Socket open(int family);
void close(Socket socket);

// Starts connecting: 0 when connected or under way (wait for kWritable, then pendingError), else the
// error.
int beginConnect(Socket socket, const Address& address);
// The socket's pending error, taken: what ended a connection attempt, or a reset since; 0 when none.
int pendingError(Socket socket);
// Sends small writes at once: commands must not wait for more to come.
void sendAtOnce(Socket socket);

// Waits up to milliseconds for readiness: > 0 ready (or failed: the next call tells), 0 not yet,
// < 0 an error. kNoSocket: a plain pause.
int waitFor(Socket socket, short readiness, int milliseconds);

// Bytes moved, or -1 with lastSocketError(); receive gives 0 when the peer has closed.
long receive(Socket socket, char* buffer, std::size_t size);
long transmit(Socket socket, const char* bytes, std::size_t size);
// Whether the peer has closed, without waiting or taking a byte.
bool peerHasClosed(Socket socket);
// Ends this end's sending (the peer reads the end of the stream).
void endSending(Socket socket);

// The bytes handed over that still wait in this end's buffer; 0 where the system cannot tell.
std::size_t unsentBytes(Socket socket);

// The connection's peer address with another port; none when it cannot be had.
std::optional<Address> peerAddressWithPort(Socket socket, int port);
// The numeric address of this end ("192.0.2.7", "2001:db8::7"); empty when it cannot be had.
std::string localAddressText(Socket socket);
// This machine's name; "localhost" when it has none.
std::string hostName();

int lastSocketError();
// Whether an error means only "try again later" (no data yet, no room yet, a signal).
bool isRetry(int error);
// Whether the error is a time-out of the system's own.
bool isTimeout(int error);
std::string errorText(int error);

} // namespace fotozam::net::sockets
