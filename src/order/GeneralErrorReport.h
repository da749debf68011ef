#pragma once

// The report of an error that no handler caught: one message box titled with the application
// title, after which the program goes on.

#include "order/Dialogs.h"

#include <exception>
#include <string>
#include <string_view>

namespace fotozam::order {

// The error's message with a full stop appended when its last character comes after "." in
// character order (so "x" gets one and "x." or "x!" do not).
std::string generalErrorText(std::string_view message);

// Runs one handler; an error it throws is shown in a message box with the error icon and OK, and
// the rest of the handler is skipped. Returns whether the handler ran to its end.
template <typename Handler>
bool runReportingErrors(Dialogs& dialogs, const std::string& applicationTitle, Handler&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        dialogs.messageBox(applicationTitle, generalErrorText(error.what()), MessageIcon::Error, "");
        return false;
    }
}

} // namespace fotozam::order
