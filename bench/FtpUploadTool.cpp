// The program's FTP client as a command, for whole-process comparisons with curl and ftplib:
//
//   ftp_upload_tool upload HOST PORT FILE…   logs in with the laboratory's account and appends
//                                            every file in one session
//   ftp_upload_tool upload-tls HOST PORT CA FILE…   the same over explicit FTPS, trusting the
//                                            certificate authority in the file CA
//   ftp_upload_tool limit FILE               sends the file over loopback into a socket that
//                                            discards it, once with sendfile and once through a
//                                            256 KiB buffer: the faster is this machine's limit
//
// Prints the seconds the work took.

#include "net/FtpClient.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <cstdio>
#include <string>
#include <thread>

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

// Seconds to move the whole file into a discarding socket on loopback.
double loopbackSeconds(const char* path, bool useSendfile)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread sink([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        static char buffer[1 << 20];
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(connection);
    });
    const int sender = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(sender, reinterpret_cast<sockaddr*>(&address), length);
    const int file = ::open(path, O_RDONLY);
    struct stat status {};
    ::fstat(file, &status);
    static char buffer[256 * 1024];
    const auto start = Clock::now();
    for (off_t sent = 0; sent < status.st_size;) {
        const auto n = useSendfile ? ::sendfile(sender, file, nullptr, static_cast<std::size_t>(status.st_size - sent))
                                   : ::send(sender, buffer, static_cast<std::size_t>(::read(file, buffer, sizeof buffer)), 0);
        if (n <= 0)
            throw std::runtime_error("loopback transfer failed");
        sent += n;
    }
    ::close(sender);
    sink.join();
    const double seconds = secondsSince(start);
    ::close(file);
    ::close(listener);
    return seconds;
}

int loopbackLimit(const char* path)
{
    std::printf("%.6f\n", std::min(loopbackSeconds(path, true), loopbackSeconds(path, false)));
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
        if (argc == 3 && std::string(argv[1]) == "limit")
            return loopbackLimit(argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: ftp_upload_tool upload HOST PORT FILE… | upload-tls HOST PORT CA FILE… | limit FILE\n");
    return 2;
}
