#pragma once

// A progress display that only records what the transmission showed, one line per call, and never
// sleeps.

#include "transmission/Progress.h"

#include <string>
#include <vector>

namespace fotozam::test {

class RecordingProgress : public transmission::Progress {
public:
    void status(const std::string& text) override { shown.push_back("status: " + text); }
    void fileStatus(const std::string& text) override { shown.push_back("file: " + text); }
    void resetBar(int maximum) override { shown.push_back("bar: " + std::to_string(maximum)); }
    void stepBar() override { ++steps; }
    void bytes(const transmission::OrderBytes& told) override { bytesTold.push_back(told); }
    void failure(const std::string& message, const std::string& detail) override
    {
        shown.push_back("failure: " + message);
        details.push_back(detail);
    }

    // Only the failure messages.
    std::vector<std::string> failures() const
    {
        std::vector<std::string> out;
        for (const std::string& line : shown)
            if (line.rfind("failure: ", 0) == 0)
                out.push_back(line.substr(9));
        return out;
    }

    std::vector<std::string> shown;
    std::vector<std::string> details;  // of each failure
    int steps = 0;
    std::vector<transmission::OrderBytes> bytesTold;
};

} // namespace fotozam::test
