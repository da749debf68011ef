/*
 * A loopback relay whose acceptor thread takes clients and starts one relay thread per connection.
 * Each relay connects to the server and copies bytes both ways in short polling slices. Every
 * server read is recorded under `mutex_` and counted against the cuts. When a cut's count is
 * reached, a cut time is set, and once it passes both sockets are shut down and closed. The
 * destructor sets `stopping_` and joins the acceptor before the relays, since only the acceptor
 * adds to `relays_`.
 */
#include "support/CuttingProxy.h"

#include <optional>

namespace fotozam::test {
namespace {

// The poll slice also bounds how late a due cut or `stopping_` is noticed.
constexpr int kSliceMs = 2;

// Passes on what one side has; false when it closed.
bool pass(loopback::Socket from, loopback::Socket to, std::string* read)
{
    char chunk[65536];
    // One receive takes up to 64 KiB, whatever the other side sent in it.
    const long n = loopback::receive(from, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    if (read)
        read->assign(chunk, static_cast<std::size_t>(n));
    // False too when the other side took fewer bytes than were read.
    return loopback::send(to, chunk, static_cast<std::size_t>(n)) == n;
}

} // namespace

// `acceptor_` is declared last, so its thread starts only after `cuts_`, `counted_` and
// `listener_` exist. `counted_` holds one zero per cut.
CuttingProxy::CuttingProxy(int serverPort, std::vector<Cut> cuts)
    : serverPort_(serverPort), cuts_(std::move(cuts)), counted_(cuts_.size(), 0), acceptor_([this] { accept(); })
{
}

CuttingProxy::~CuttingProxy()
{
    // The acceptor waits at most 20 ms per accept, and the relays 2 ms per slice, so both loops
    // see this soon.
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
        const loopback::Socket socket = client->release();
        // Numbers run from 1 in order of acceptance, matching `Cut::connection`.
        const int connection = static_cast<int>(relays_.size()) + 1;
        relays_.emplace_back([this, socket, connection] { relay(socket, connection); });
    }
}

void CuttingProxy::relay(loopback::Socket client, int connection)
{
    // If the server cannot be reached, `open` starts false, the loop is skipped, and the client is
    // closed at once.
    const loopback::Socket server = loopback::connect(serverPort_);
    // Commands and replies pass at once, as over a plain network path: no wait for an ACK to gather them.
    loopback::sendAtOnce(client);
    if (server != loopback::kNoSocket)
        loopback::sendAtOnce(server);
    // Set at most once per connection, by the first cut to reach its count; later cuts still count
    // but do not move it.
    std::optional<std::chrono::steady_clock::time_point> cutAt;
    bool open = server != loopback::kNoSocket;
    while (open && !stopping_) {
        // Checked before polling, so with a zero delay nothing more passes once the counted read
        // has been relayed.
        if (cutAt && std::chrono::steady_clock::now() >= *cutAt) {
            ++cutsMade_;
            break;
        }
        // Bit 1 means the client has data and bit 2 the server.
        const int readable = loopback::readableOf(client, server, kSliceMs);
        if (readable & 1)
            open = pass(client, server, nullptr);
        if (open && (readable & 2)) {
            std::string read;
            open = pass(server, client, &read);
            const std::lock_guard lock(mutex_);
            serverReads_.push_back(read);
            for (std::size_t i = 0; i < cuts_.size(); ++i) {
                const bool ofThisConnection = cuts_[i].connection == 0 || cuts_[i].connection == connection;
                // `counted_` stops growing at `afterServerReads`, so each cut fires once over all
                // connections. With `Cut{2, "150"}`, the first read starting `"150"` on any
                // connection counts 1. The second brings it to 2 and sets `cutAt` on the
                // connection that made it.
                if (ofThisConnection && counted_[i] < cuts_[i].afterServerReads && read.starts_with(cuts_[i].startingWith)
                    && ++counted_[i] == cuts_[i].afterServerReads && !cutAt)
                    cutAt = std::chrono::steady_clock::now() + cuts_[i].delay;
            }
        }
    }
    // Shutdown before close, so both peers see the connection end at once.
    loopback::shutdown(client);
    loopback::close(client);
    if (server != loopback::kNoSocket) {
        loopback::shutdown(server);
        loopback::close(server);
    }
}

} // namespace fotozam::test
