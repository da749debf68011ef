#pragma once

// Blocking sockets on 127.0.0.1 for the tests' own servers: BSD sockets on POSIX, Winsock 2 on
// Windows. A send to a peer that has gone fails instead of ending the test program.

#include <cstddef>
#include <cstdint>

namespace fotozam::test::loopback {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// Listening on 127.0.0.1 at a free port, told in port; throws std::runtime_error.
Socket listen(int& port);
// The next connection within timeoutMs; kNoSocket when none came.
Socket accept(Socket listener, int timeoutMs);
// A connection to 127.0.0.1:port; kNoSocket when refused.
Socket connect(int port);
// Whether bytes (or the peer's end) wait to be read within timeoutMs.
bool readable(Socket socket, int timeoutMs);
// Which of two sockets became readable within timeoutMs: bit 1 the first, bit 2 the second.
int readableOf(Socket first, Socket second, int timeoutMs);
// Bytes moved; <= 0 when the connection ended or failed.
long send(Socket socket, const char* bytes, std::size_t size);
long receive(Socket socket, char* buffer, std::size_t size);
// The bytes that arrived and wait to be read.
std::size_t waitingBytes(Socket socket);
void sendAtOnce(Socket socket);
// Ends both directions: a thread blocked on the socket returns.
void shutdown(Socket socket);
void close(Socket socket);

} // namespace fotozam::test::loopback
