#include "support/LocalLab.h"

#include "common/Files.h"
#include "support/LoopbackSockets.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace fotozam::test {
namespace {

// The broker's port, from the state file the test run's set-up wrote (FOTOZAM_LAB_BROKER_STATE).
int brokerPort()
{
    std::istringstream state(readFile(FOTOZAM_LAB_BROKER_STATE));
    int port = 0;
    if (!(state >> port))
        throw std::runtime_error("no laboratory broker: tools/windows/lab-broker.py --start " FOTOZAM_LAB_BROKER_STATE);
    return port;
}

std::string jsonList(const std::vector<std::string>& texts)
{
    std::string list = "[";
    for (const std::string& text : texts)
        list += (list.size() > 1 ? ", \"" : "\"") + text + "\"";
    return list + "]";
}

} // namespace

// Wine shows Linux's root as drive Z:.
std::string LocalLab::start(const std::vector<std::string>& extraArguments)
{
    const loopback::Socket broker = loopback::connect(brokerPort());
    if (broker == loopback::kNoSocket)
        throw std::runtime_error("the laboratory broker does not answer");
    channel_ = broker;
    const std::string request = jsonList(extraArguments) + "\n";
    loopback::send(broker, request.data(), request.size());
    std::string answer;
    char chunk[4096];
    while (std::count(answer.begin(), answer.end(), '\n') < 2 && loopback::readable(broker, 20000)) {
        const long n = loopback::receive(broker, chunk, sizeof chunk);
        if (n <= 0)
            break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    const auto end = answer.find('\n');
    if (end == std::string::npos)
        return "";
    folder_ = "Z:" + answer.substr(0, end);
    return answer.substr(end + 1);
}

void LocalLab::stop()
{
    if (channel_ != loopback::kNoSocket)
        loopback::close(channel_);
    channel_ = loopback::kNoSocket;
}

} // namespace fotozam::test
