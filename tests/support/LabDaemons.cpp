/*
 * Code shared by the daemons on every platform: joining names onto a daemon's folder, and
 * collecting the mail `Postfix` delivered.
 */
#include "support/LabDaemons.h"

#include "common/Files.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace fotozam::test {

std::string LabDaemon::file(const std::string& name) const
{
    // `make_preferred` gives the platform's own separators, so under Windows the joined part uses
    // backslashes.
    return utf8Of((pathOf(folder_) / pathOf(name)).make_preferred());
}

std::vector<std::string> Postfix::delivered() const
{
    namespace fs = std::filesystem;
    std::vector<std::string> messages;
    // Polls for up to 250 × 20 ms, 5 s, and returns whatever is there then, possibly nothing.
    const fs::path inbox = pathOf(received()) / "new";
    // Delivery follows the SMTP server's 250 a moment later, through the queue.
    for (int tries = 0; tries < 250 && (!fs::exists(inbox) || fs::is_empty(inbox)); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (fs::exists(inbox))
        for (const auto& entry : fs::directory_iterator(inbox))
            messages.push_back(readFile(utf8Of(entry.path())));
    return messages;
}

} // namespace fotozam::test
