#include "support/CuttingProxy.h"

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fotozam::test {
namespace {

constexpr int kSliceMs = 2;

int connectToServer(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Passes on what one side has; false when it closed.
bool pass(int from, int to, std::string* read)
{
    char chunk[65536];
    const auto n = ::recv(from, chunk, sizeof chunk, 0);
    if (n <= 0)
        return false;
    if (read)
        read->assign(chunk, static_cast<std::size_t>(n));
    return ::send(to, chunk, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
}

} // namespace

CuttingProxy::CuttingProxy(int serverPort, std::vector<Cut> cuts)
    : serverPort_(serverPort), cuts_(std::move(cuts)), counted_(cuts_.size(), 0), acceptor_([this] { accept(); })
{
}

CuttingProxy::~CuttingProxy()
{
    stopping_ = true;
    acceptor_.join();
    for (std::thread& relay : relays_)
        relay.join();
}

std::vector<std::string> CuttingProxy::serverReads() const
{
    const std::lock_guard lock(mutex_);
    return serverReads_;
}

void CuttingProxy::accept()
{
    while (!stopping_) {
        std::optional<ServerSocket> client = listener_.accept(std::chrono::milliseconds(20));
        if (!client)
            continue;
        const int fd = ::dup(client->descriptor());
        const int connection = static_cast<int>(relays_.size()) + 1;
        relays_.emplace_back([this, fd, connection] { relay(fd, connection); });
    }
}

void CuttingProxy::relay(int client, int connection)
{
    const int server = connectToServer(serverPort_);
    // Commands and replies pass at once, as over a plain network path: no wait for an ACK to gather them.
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (server >= 0)
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::optional<std::chrono::steady_clock::time_point> cutAt;
    bool open = server >= 0;
    while (open && !stopping_) {
        if (cutAt && std::chrono::steady_clock::now() >= *cutAt) {
            ++cutsMade_;
            break;
        }
        pollfd both[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(both, 2, kSliceMs) <= 0)
            continue;
        if (both[0].revents)
            open = pass(client, server, nullptr);
        if (open && both[1].revents) {
            std::string read;
            open = pass(server, client, &read);
            const std::lock_guard lock(mutex_);
            serverReads_.push_back(read);
            for (std::size_t i = 0; i < cuts_.size(); ++i) {
                const bool ofThisConnection = cuts_[i].connection == 0 || cuts_[i].connection == connection;
                if (ofThisConnection && counted_[i] < cuts_[i].afterServerReads && read.starts_with(cuts_[i].startingWith)
                    && ++counted_[i] == cuts_[i].afterServerReads && !cutAt)
                    cutAt = std::chrono::steady_clock::now() + cuts_[i].delay;
            }
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    if (server >= 0) {
        ::shutdown(server, SHUT_RDWR);
        ::close(server);
    }
}

} // namespace fotozam::test
