#pragma once

// What the transmission shows while it runs: a status line, a progress bar, and the failure
// messages. The progress window shows them (and lets the window repaint, then pauses 100 ms so the
// line can be read); tests and benchmarks record them.

#include <string>

namespace fotozam::transmission {

class Progress {
public:
    virtual ~Progress() = default;

    // The status line.
    virtual void status(const std::string& text) = 0;
    // The status line before one photo's upload; steps the bar by one.
    virtual void fileStatus(const std::string& text) = 0;
    // The bar from 0 to maximum, at 0.
    virtual void resetBar(int maximum) = 0;
    virtual void stepBar() = 0;
    // A message box without title, with the error icon and OK; returns once it is closed.
    virtual void failure(const std::string& message) = 0;
};

} // namespace fotozam::transmission
