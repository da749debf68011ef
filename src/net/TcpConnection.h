#pragma once

// One TCP connection over POSIX sockets: the transport under the FTP, SMTP and HTTP clients.
// Reads wait at most a given time; writes block until the peer has taken the data.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fotozam::net {

class TcpConnection {
public:
    using Milliseconds = std::chrono::milliseconds;

    // Resolves host and connects to the first of its addresses that answers. A zero connectTimeout
    // leaves the operating system's own. Throws NetError.
    static TcpConnection connect(const std::string& host, int port, Milliseconds connectTimeout = Milliseconds(0));

    // Connects to another port of the machine at the far end of this connection.
    TcpConnection connectToPeerPort(int port, Milliseconds connectTimeout = Milliseconds(0)) const;

    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;
    ~TcpConnection();

    bool isOpen() const { return fd_ >= 0; }

    // The next line without its line end (LF, or CR LF). None when no whole line came within the
    // timeout. Throws NetError when the peer closes first, on a socket error, and with "Max line
    // length exceeded." for a line longer than maxLength bytes.
    std::optional<std::string> readLine(Milliseconds timeout, std::size_t maxLength = maxLineLength);

    // Up to size bytes, waiting at most timeout for the first; 0 when the peer has closed. Throws
    // NetError on a socket error or when nothing came within the timeout.
    std::size_t readSome(char* buffer, std::size_t size, Milliseconds timeout);

    // Throws NetError when the peer has not taken the data within the write time-out (none unless
    // set).
    void writeAll(std::string_view bytes);
    void setWriteTimeout(Milliseconds timeout);

    // Sends the rest of an open file, from its current position to its end, a piece at a time (never
    // the whole file in memory). Returns the number of bytes sent.
    std::size_t sendFile(int fileDescriptor);

    // Whether the peer has closed the connection, without waiting. Data not yet read counts as open.
    bool peerClosed() const;

    void close();

    static constexpr std::size_t maxLineLength = 64 * 1024;

private:
    explicit TcpConnection(int fd) : fd_(fd) {}
    bool waitReadable(std::chrono::steady_clock::time_point deadline) const;

    int fd_ = -1;
    std::string buffer_;
};

} // namespace fotozam::net
