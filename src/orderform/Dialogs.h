#pragma once

// Everything modal the order form shows or asks. Handlers never open a window themselves: the Qt
// program answers through QtDialogs, tests through a scripted implementation that records.

#include <string>

namespace fotozam::orderform {

enum class MessageIcon { Error, Information };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A plain message box without an owner window: title, text, icon and an OK button.
    virtual void messageBox(const std::string& title, const std::string& text, MessageIcon icon) = 0;
};

} // namespace fotozam::orderform
