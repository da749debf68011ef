// A discarding FTP server for the benchmarks, written to be faster than any client it measures:
// one thread per connection, uploads read into a buffer and dropped. It records, per upload, when
// its data connection opened and closed, so the time a client spends between two photos is
// measured where it matters, at the server.
//
//   discard_ftp_server [--address A.B.C.D] RECORD_FILE [CERTIFICATE KEY]
//
// Listens on 127.0.0.1, or on the address given (the far end of a benchmark's link), and answers
// PASV with it. Prints "FTP_PORT SINK_PORT" and serves until its standard input closes. With a certificate and
// key it offers explicit FTPS (AUTH TLS, PBSZ, PROT P). Data connections are passive (PASV) or
// active (PORT), for curl, which is slow here in passive mode. The sink port takes plain streams on the
// same data path: a client's upper limit. Each upload adds "OPENED_NS CLOSED_NS BYTES SESSION" to
// RECORD_FILE (SESSION numbers the control connections from 1). SIZE tells the bytes the last upload
// of a name brought, as a laboratory's server would, so a client that checks each photo pays for it.

#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

in_addr listenAddress{htonl(INADDR_LOOPBACK)};
std::mutex recordMutex;
FILE* record = nullptr;
long long sessions = 0;
std::map<std::string, long long> sizes;  // by name, under recordMutex
SSL_CTX* tlsContext = nullptr;

long long nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int listenOnTheAddress()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A window the size of a photo from the first byte: the server never makes a client wait.
    const int window = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = listenAddress;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 64);
    return fd;
}

int portOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A connection, plain or in TLS.
struct Stream {
    int fd = -1;
    SSL* ssl = nullptr;

    long read(char* buffer, std::size_t size) const
    {
        return ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : ::recv(fd, buffer, size, 0);
    }
    void write(const std::string& text) const
    {
        if (ssl)
            SSL_write(ssl, text.data(), static_cast<int>(text.size()));
        else
            ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    bool startTls()
    {
        ssl = SSL_new(tlsContext);
        SSL_set_fd(ssl, fd);
        return SSL_accept(ssl) == 1;
    }
    void close()
    {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::close(fd);
    }
};

// Reads everything until the peer closes and drops it; the number of bytes.
long long drain(const Stream& data)
{
    static thread_local char buffer[1 << 20];
    long long total = 0;
    for (long n; (n = data.read(buffer, sizeof buffer)) > 0;)
        total += n;
    return total;
}

std::string readLine(const Stream& control, std::string& pending)
{
    for (;;) {
        const auto end = pending.find("\r\n");
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            return line;
        }
        char chunk[4096];
        const long n = control.read(chunk, sizeof chunk);
        if (n <= 0)
            return "QUIT";
        pending.append(chunk, static_cast<std::size_t>(n));
    }
}

void serve(int fd)
{
    Stream control{fd};
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string pending;
    int passive = -1;
    sockaddr_in active{};  // the client's address from PORT, for an active data connection
    bool protectData = false;
    long long session = 0;
    {
        std::lock_guard lock(recordMutex);
        session = ++sessions;
    }
    control.write("220 Discarding FTP ready\r\n");
    for (;;) {
        const std::string line = readLine(control, pending);
        const std::string verb = line.substr(0, line.find(' '));
        if (verb == "USER") {
            control.write("331 Password required\r\n");
        } else if (verb == "PASS") {
            control.write("230 Logged in\r\n");
        } else if (verb == "AUTH" && tlsContext) {
            control.write("234 Proceed\r\n");
            if (!control.startTls())
                break;
        } else if (verb == "PBSZ") {
            control.write("200 PBSZ=0\r\n");
        } else if (verb == "PROT") {
            protectData = line == "PROT P";
            control.write("200 Protection set\r\n");
        } else if (verb == "FEAT") {
            control.write(tlsContext ? "211-Features:\r\n AUTH TLS\r\n PBSZ\r\n PROT\r\n SIZE\r\n211 End\r\n"
                                     : "211-Features:\r\n SIZE\r\n211 End\r\n");
        } else if (verb == "SIZE") {
            std::lock_guard lock(recordMutex);
            const auto size = sizes.find(line.substr(line.find(' ') + 1));
            control.write(size == sizes.end() ? "550 No such file\r\n" : "213 " + std::to_string(size->second) + "\r\n");
        } else if (verb == "TYPE") {
            control.write("200 Type set\r\n");
        } else if (verb == "SYST") {
            control.write("215 UNIX Type: L8\r\n");
        } else if (verb == "MKD") {
            control.write("257 Created\r\n");
        } else if (verb == "CWD" || verb == "CDUP") {
            control.write("250 Directory changed\r\n");
        } else if (verb == "EPSV") {
            control.write("500 Not here\r\n");
        } else if (verb == "PASV") {
            if (passive >= 0)
                ::close(passive);
            passive = listenOnTheAddress();
            const int port = portOf(passive);
            std::string host = inet_ntoa(listenAddress);
            for (char& c : host)
                c = c == '.' ? ',' : c;
            control.write("227 Entering Passive Mode (" + host + "," + std::to_string(port / 256) + "," + std::to_string(port % 256) + ")\r\n");
        } else if (verb == "PORT") {
            unsigned h1, h2, h3, h4, p1, p2;
            if (std::sscanf(line.c_str() + 5, "%u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2) != 6) {
                control.write("501 Bad address\r\n");
                continue;
            }
            active.sin_family = AF_INET;
            active.sin_addr.s_addr = htonl(h1 << 24 | h2 << 16 | h3 << 8 | h4);
            active.sin_port = htons(static_cast<std::uint16_t>(p1 << 8 | p2));
            control.write("200 PORT ok\r\n");
        } else if ((verb == "APPE" || verb == "STOR") && (passive >= 0 || active.sin_family == AF_INET)) {
            control.write("150 Opening data connection\r\n");
            Stream data;
            if (passive >= 0) {
                data.fd = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
                ::close(passive);
                passive = -1;
            } else {
                data.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const int window = 8 << 20;
                ::setsockopt(data.fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
                ::connect(data.fd, reinterpret_cast<sockaddr*>(&active), sizeof active);
                active = {};
            }
            const long long opened = nowNanoseconds();
            if (protectData && !data.startTls())
                break;
            const long long bytes = drain(data);
            data.close();
            const long long closed = nowNanoseconds();
            {
                std::lock_guard lock(recordMutex);
                std::fprintf(record, "%lld %lld %lld %lld\n", opened, closed, bytes, session);
                std::fflush(record);
                sizes[line.substr(line.find(' ') + 1)] = bytes;
            }
            control.write("226 Transfer complete\r\n");
        } else if ((verb == "LIST" || verb == "NLST") && passive >= 0) {
            // Every directory is empty: a mirroring client finds nothing to skip.
            control.write("150 Here comes the listing\r\n");
            const int data = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
            ::close(passive);
            passive = -1;
            if (data >= 0)
                ::close(data);
            control.write("226 Listing sent\r\n");
        } else if (verb == "PWD") {
            control.write("257 \"/\" is the current directory\r\n");
        } else if (verb == "QUIT") {
            control.write("221 Goodbye\r\n");
            break;
        } else {
            control.write("502 Not implemented\r\n");
        }
    }
    if (passive >= 0)
        ::close(passive);
    control.close();
}

void acceptEach(int listener, void (*handle)(int))
{
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        std::thread(handle, fd).detach();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && std::string(argv[1]) == "--address") {
        if (::inet_aton(argv[2], &listenAddress) == 0)
            argc = 0;
        argc -= 2;
        argv += 2;
    }
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: discard_ftp_server [--address A.B.C.D] RECORD_FILE [CERTIFICATE KEY]\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    record = std::fopen(argv[1], "w");
    if (argc == 4) {
        tlsContext = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_chain_file(tlsContext, argv[2]) != 1 || SSL_CTX_use_PrivateKey_file(tlsContext, argv[3], SSL_FILETYPE_PEM) != 1) {
            std::fprintf(stderr, "cannot load the certificate\n");
            return 1;
        }
    }
    const int ftp = listenOnTheAddress();
    const int sink = listenOnTheAddress();
    std::printf("%d %d\n", portOf(ftp), portOf(sink));
    std::fflush(stdout);
    std::thread(acceptEach, ftp, serve).detach();
    std::thread(acceptEach, sink, [](int fd) {
        Stream data{fd};
        drain(data);
        data.close();
    }).detach();
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    return 0;
}
