#pragma once

// The windows stay painted while the program waits for the network: every wait of every connection
// processes the pending window events, user input aside (the caller's window is modal or busy).

#include "net/TcpConnection.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace fotozam::ui {

// Holds for as long as the returned hook lives.
inline net::ScopedWaitHook paintedWaits()
{
    return net::ScopedWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

} // namespace fotozam::ui
