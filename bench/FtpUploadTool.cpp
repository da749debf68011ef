// The program's FTP client as a command, for whole-process comparisons with curl and ftplib:
//
//   ftp_upload_tool upload HOST PORT FILE…   logs in with the laboratory's account and appends
//                                            every file in one session
//   ftp_upload_tool upload-tls HOST PORT CA FILE…   the same over explicit FTPS, trusting the
//                                            certificate authority in the file CA
//   ftp_upload_tool limit HOST PORT FILE     sends the file into a server's discarding socket
//                                            (discard_ftp_server's sink), once with sendfile and
//                                            once through a 256 KiB buffer: the faster is the limit
//
// Prints the seconds the work took.

#include "net/FtpClient.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <cstdio>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int upload(const char* host, int port, int count, char** files, const char* trustedCertificateFile = nullptr)
{
    fotozam::net::FtpClient client({.host = host, .port = port, .user = "scjsxrr", .password = "wilmrot4kan",
                                    .tls = trustedCertificateFile != nullptr,
                                    .trustedCertificateFile = trustedCertificateFile ? trustedCertificateFile : ""});
    const auto start = Clock::now();
    client.connect();
    for (int i = 0; i < count; ++i)
        client.append(files[i]);
    client.disconnect();
    std::printf("%.6f\n", secondsSince(start));
    return 0;
}

// Seconds to move the whole file into the discarding socket at host:port.
double streamSeconds(const char* host, int port, const char* path, bool useSendfile)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host, &address.sin_addr);
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the sink");
    const int file = ::open(path, O_RDONLY);
    struct stat status {};
    ::fstat(file, &status);
    static char buffer[256 * 1024];
    const auto start = Clock::now();
    for (off_t sent = 0; sent < status.st_size;) {
        const auto n = useSendfile ? ::sendfile(sender, file, nullptr, static_cast<std::size_t>(status.st_size - sent))
                                   : ::send(sender, buffer, static_cast<std::size_t>(::read(file, buffer, sizeof buffer)), 0);
        if (n <= 0)
            throw std::runtime_error("the stream broke");
        sent += n;
    }
    // Done when the sink has everything: it closes once it has read to the end.
    ::shutdown(sender, SHUT_WR);
    while (::recv(sender, buffer, sizeof buffer, 0) > 0) {
    }
    const double seconds = secondsSince(start);
    ::close(sender);
    ::close(file);
    return seconds;
}

int streamLimit(const char* host, int port, const char* path)
{
    std::printf("%.6f\n", std::min(streamSeconds(host, port, path, true), streamSeconds(host, port, path, false)));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        if (argc >= 4 && std::string(argv[1]) == "upload")
            return upload(argv[2], std::stoi(argv[3]), argc - 4, argv + 4);
        if (argc >= 5 && std::string(argv[1]) == "upload-tls")
            return upload(argv[2], std::stoi(argv[3]), argc - 5, argv + 5, argv[4]);
        if (argc == 5 && std::string(argv[1]) == "limit")
            return streamLimit(argv[2], std::stoi(argv[3]), argv[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: ftp_upload_tool upload HOST PORT FILE… | upload-tls HOST PORT CA FILE… | limit HOST PORT FILE\n");
    return 2;
}
