// A web server's reply, any bytes: the HTTP client returns a body or an error, never crashes, and
// whatever reaches the body is never more than the server sent. URLs and status lines too.

#include "net/HttpClient.h"
#include "support/ScriptedServer.h"

#include <cstdint>
#include <string>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    try {
        (void)fotozam::net::httpRequest(fotozam::net::parseHttpUrl(reply, "80"), reply);
    } catch (const fotozam::Error&) {
    }
    (void)fotozam::net::httpStatusCode(reply);

    fotozam::test::Listener listener;
    std::thread server([&listener, &reply] {
        if (auto connection = listener.accept(std::chrono::seconds(2))) {
            while (const auto line = connection->readLine())
                if (line->empty())
                    break;
            connection->send(reply);
        }
    });
    fotozam::net::HttpClient client({.connectTimeout = std::chrono::milliseconds(1000),
                                     .readTimeout = std::chrono::milliseconds(200)});
    std::size_t received = 0;
    try {
        client.get("http://127.0.0.1:" + std::to_string(listener.port()) + "/.setcen.txt",
                   [&received](std::string_view bytes) { received += bytes.size(); });
    } catch (const fotozam::Error&) {
    }
    server.join();
    if (received > size)
        __builtin_trap();
    return 0;
}
