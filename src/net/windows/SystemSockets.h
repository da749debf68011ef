#pragma once

// The system's socket headers and the few names that differ from POSIX', for the socket code both
// systems share (net/Sockets.cpp).

#include "common/SystemError.h"

#include <string>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace fotozam::net::sockets::system {

using Native = SOCKET;
using Length = int;

inline std::string resolverErrorText(int code)
{
    return systemErrorText(code);
}

} // namespace fotozam::net::sockets::system
