/*
 * Answers GET requests with replies the test queued, in order. The empty greeting means nothing is
 * sent on connect, and other verbs fall to the base class's 500. The handler reads header lines up
 * to the blank line, records the whole request, then takes the front of replies_ under mutex_.
 * Because serve keeps reading, one connection can carry several requests.
 */
#include "support/ScriptedHttpServer.h"

#include <thread>

namespace fotozam::test {

ScriptedHttpServer::ScriptedHttpServer() : ScriptedServer("")
{
    on("GET", [this](ServerSocket& session, const std::string& argument) {
        std::string request = "GET " + argument + "\r\n";
        while (const auto line = session.readLine()) {
            request += *line + "\r\n";
            if (line->empty())
                break;
        }
        // With nothing queued, a 404 with an empty body is sent and the connection is kept.
        Queued next{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, false};
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (!replies_.empty()) {
                next = replies_.front();
                replies_.pop_front();
            }
        }
        if (next.silent)
            return;
        session.send(next.raw);
        // Stops at the first failed send, so a client that leaves ends the trickle. Each byte is
        // followed by one interval's sleep.
        for (std::size_t i = 0; i < next.slowBody.size() && session.send(next.slowBody.substr(i, 1)); ++i)
            std::this_thread::sleep_for(next.byteInterval);
        if (next.closeAfter)
            session.close();
    });
}

void ScriptedHttpServer::reply(std::string raw, bool closeAfter)
{
    std::lock_guard lock(mutex_);
    replies_.push_back({std::move(raw), closeAfter, false});
}

void ScriptedHttpServer::stopAnswering()
{
    std::lock_guard lock(mutex_);
    replies_.push_back({"", false, true});
}

void ScriptedHttpServer::trickle(const std::string& head, std::string body, std::chrono::milliseconds interval)
{
    std::lock_guard lock(mutex_);
    replies_.push_back({head, false, false, std::move(body), interval});
}

std::vector<std::string> ScriptedHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

} // namespace fotozam::test
