/*
 * Lets the Windows-side tests reach the broker. `askLabBroker` reads the broker's port from the
 * state file, connects, and sends one request line. It then gathers newline-ended answer lines
 * until enough have come, the broker closes, or it stays silent for 60 s. The connection is
 * returned open in `BrokerAnswer`, and what the broker started lives until the caller closes it.
 * Two string helpers build request parts.
 */
#include "support/LabBroker.h"

#include "support/TempFolder.h"

#include <sstream>
#include <stdexcept>

namespace fotozam::test {
namespace {

// The broker's port, from the state file the test run's set-up wrote.
int brokerPort()
{
    // The state file begins with the port number, as written by the broker's start.
    std::istringstream state(readFile(FOTOZAM_LAB_BROKER_STATE));
    int port = 0;
    // Content that does not start with a number throws, with the command that starts the broker.
    if (!(state >> port))
        throw std::runtime_error("no laboratory broker: tools/windows/lab-broker.py --start " FOTOZAM_LAB_BROKER_STATE);
    return port;
}

} // namespace

BrokerAnswer askLabBroker(const std::string& request, int lineCount)
{
    BrokerAnswer answer;
    answer.connection = loopback::connect(brokerPort());
    if (answer.connection == loopback::kNoSocket)
        throw std::runtime_error("the laboratory broker does not answer");
    const std::string line = request + "\n";
    loopback::send(answer.connection, line.data(), line.size());
    std::string received;
    char chunk[4096];
    // A line can arrive split across receives: `received` keeps the unfinished tail until its
    // newline comes.
    while (static_cast<int>(answer.lines.size()) < lineCount && loopback::readable(answer.connection, 60000)) {
        const long n = loopback::receive(answer.connection, chunk, sizeof chunk);
        if (n <= 0)
            break;
        received.append(chunk, static_cast<std::size_t>(n));
        // Every complete line in a chunk is kept, so more than `lineCount` lines can be returned
        // when several arrive together.
        for (auto end = received.find('\n'); end != std::string::npos; end = received.find('\n')) {
            answer.lines.push_back(received.substr(0, end));
            received.erase(0, end + 1);
        }
    }
    return answer;
}

std::string jsonList(const std::vector<std::string>& texts)
{
    std::string list = "[";
    // `list.size() > 1` means an item is already present: `{"a", "b"}` gives `["a", "b"]`, and an
    // empty vector gives `[]`.
    for (const std::string& text : texts)
        list += (list.size() > 1 ? ", \"" : "\"") + text + "\"";
    return list + "]";
}

std::string wineDrivePath(const std::string& linuxPath)
{
    // Slashes are kept: `"/tmp/x"` gives `"Z:/tmp/x"`.
    return "Z:" + linuxPath;
}

} // namespace fotozam::test
