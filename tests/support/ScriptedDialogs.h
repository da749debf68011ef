#pragma once

// Dialogs that a test scripts: nothing is shown, everything is recorded.

#include "orderform/Dialogs.h"

#include <string>
#include <vector>

namespace fotozam::test {

struct ShownMessage {
    std::string title;
    std::string text;
    orderform::MessageIcon icon;
    friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

class ScriptedDialogs : public orderform::Dialogs {
public:
    void messageBox(const std::string& title, const std::string& text, orderform::MessageIcon icon) override
    {
        messages.push_back({title, text, icon});
    }

    std::vector<ShownMessage> messages;
};

} // namespace fotozam::test
