#pragma once

// A scripted web server: every GET is recorded with its header lines and answered with the next
// reply a test queued (raw bytes: status line, headers, body), then the connection is kept or
// closed as the test said. Without a queued reply it answers 404.

#include "support/ScriptedServer.h"

#include <chrono>
#include <deque>
#include <mutex>

namespace fotozam::test {

class ScriptedHttpServer : public ScriptedServer {
public:
    ScriptedHttpServer();
    ~ScriptedHttpServer() override { stopServing(); }

    // closeAfter: the server closes the connection once the reply is sent.
    void reply(std::string raw, bool closeAfter = false);
    // Stops answering: the next GET gets no reply at all.
    void stopAnswering();
    // The next reply: head at once, then body one byte per interval, until it is all sent or the
    // client has gone.
    void trickle(const std::string& head, std::string body, std::chrono::milliseconds interval);

    // Every request as it came, request line and headers, lines ended by CR LF, with the empty line.
    std::vector<std::string> requests() const;

private:
    struct Queued {
        std::string raw;
        bool closeAfter;
        bool silent;
        std::string slowBody = "";
        std::chrono::milliseconds byteInterval{0};
    };
    mutable std::mutex mutex_;
    std::deque<Queued> replies_;
    std::vector<std::string> requests_;
};

} // namespace fotozam::test
