/*
 * Has the laboratory broker start the lab on the Linux side, and keeps the broker connection in
 * channel_ until stop() closes it.
 */
#include "support/LocalLab.h"

#include "support/LabBroker.h"

namespace fotozam::test {

std::string LocalLab::start(const std::vector<std::string>& extraArguments)
{
    // Expects two lines: the lab's folder, converted to a Wine drive path, and then the ports
    // line. With fewer lines folder_ stays unset and "" is returned, so the constructor throws.
    BrokerAnswer answer = askLabBroker(jsonList(extraArguments), 2);
    channel_ = answer.connection;
    if (answer.lines.size() < 2)
        return "";
    folder_ = wineDrivePath(answer.lines[0]);
    return answer.lines[1];
}

void LocalLab::stop()
{
    if (channel_ != loopback::kNoSocket)
        loopback::close(channel_);
    channel_ = loopback::kNoSocket;
}

} // namespace fotozam::test
