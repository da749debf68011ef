#pragma once

// The program's dialogs, shown with Qt.

#include "orderform/Dialogs.h"

namespace fotozam::orderform {

class QtDialogs : public Dialogs {
public:
    void messageBox(const std::string& title, const std::string& text, MessageIcon icon) override;
};

} // namespace fotozam::orderform
