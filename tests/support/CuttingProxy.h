#pragma once

// A relay in front of a server's control port that breaks the connection at chosen points, as a
// network or a restarted server does: both sides are closed at once, mid-stream. Counts what the
// server sent in reads (one reply is one read on a control connection), over all connections.

#include "support/ScriptedServer.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fotozam::test {

class CuttingProxy {
public:
    struct Cut {
        // The connection breaks once the server's reads counted reach this number…
        int afterServerReads;
        // …counting only reads that begin with this ("150"), or every read when empty (in TLS)…
        std::string startingWith = "";
        // …and this long after that read was passed on…
        std::chrono::milliseconds delay{0};
        // …counting only the reads of the connection accepted this many-th (from 1), or of every one (0).
        int connection = 0;
    };

    CuttingProxy(int serverPort, std::vector<Cut> cuts);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int port() const { return listener_.port(); }
    int cutsMade() const { return cutsMade_; }
    // What the server sent, read by read, over all connections.
    std::vector<std::string> serverReads() const;

private:
    void accept();
    void relay(loopback::Socket client, int connection);

    const int serverPort_;
    Listener listener_;
    mutable std::mutex mutex_;
    std::vector<Cut> cuts_;  // those still to make, each with its own count
    std::vector<int> counted_;
    std::vector<std::string> serverReads_;
    std::atomic<int> cutsMade_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> relays_;
    std::thread acceptor_;
};

} // namespace fotozam::test
