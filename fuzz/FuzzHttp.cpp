// A web server's reply, any bytes: the HTTP client returns a body or an error, never crashes, and
// whatever reaches the body is never more than the server sent. URLs and status lines too.

#include "net/HttpClient.h"

#include <cstdint>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    try {
        (void)fotozam::net::httpRequest(fotozam::net::parseHttpUrl(reply, "80"), reply);
    } catch (const fotozam::Error&) {
    }
    (void)fotozam::net::httpStatusCode(reply);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread server([listener, &reply] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char request[4096];
        (void)::recv(connection, request, sizeof request, 0);
        (void)::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    });
    fotozam::net::HttpClient client({.connectTimeout = std::chrono::milliseconds(1000),
                                     .readTimeout = std::chrono::milliseconds(200)});
    std::size_t received = 0;
    try {
        client.get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/.setcen.txt",
                   [&received](std::string_view bytes) { received += bytes.size(); });
    } catch (const fotozam::Error&) {
    }
    server.join();
    ::close(listener);
    if (received > size)
        __builtin_trap();
    return 0;
}
