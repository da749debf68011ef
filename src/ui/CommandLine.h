#pragma once

// What the program answers on the terminal before it opens any window: its version, its help, or
// an option it does not know. Everything else on the command line is a photo to add.

#include <optional>
#include <string>
#include <vector>

namespace fotozam::ui {

struct TerminalAnswer {
    std::string text;
    bool error = false;  // to the error stream, ending the program with 2; else to the output, with 0
};

// The answer to the arguments (the program's name left out), or none when the program is to start
// with them as photos. Only the first argument is looked at: "--" before a name that begins with
// "-" makes it a photo.
std::optional<TerminalAnswer> terminalAnswer(const std::vector<std::string>& arguments, const std::string& version);

} // namespace fotozam::ui
