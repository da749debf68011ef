#pragma once

// The windows stay painted while the program waits for the network on the window's thread.

#include <QCoreApplication>
#include <QEventLoop>

namespace fotozam::ui {

// A wait hook: processes the pending window events, user input aside (the caller's window is modal
// or busy, so nothing the customer does starts meanwhile).
inline void paintPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace fotozam::ui
