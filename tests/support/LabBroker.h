#pragma once

// The Windows tests' way to the Linux side (tools/windows/lab-broker.py): the local laboratory and the
// daemons laboratories run are started there for them, and stopped when the connection closes.

#include "support/LoopbackSockets.h"

#include <string>
#include <vector>

namespace fotozam::test {

struct BrokerAnswer {
    loopback::Socket connection = loopback::kNoSocket;  // to be closed when what it started may stop
    std::vector<std::string> lines;
};

// Sends request (one line of JSON) and reads lineCount lines of answer (fewer when the broker ended
// or said nothing for 60 s). Throws std::runtime_error when no broker answers.
BrokerAnswer askLabBroker(const std::string& request, int lineCount);
// A JSON list of plain texts (no quotes or backslashes in them).
std::string jsonList(const std::vector<std::string>& texts);
// A Linux path as Wine shows it: Linux's root is drive Z:.
std::string wineDrivePath(const std::string& linuxPath);

} // namespace fotozam::test
