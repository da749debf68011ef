#pragma once

// The system's socket headers and the few names that differ from Windows', for the socket code both
// systems share (net/Sockets.cpp).

#include <string>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fotozam::net::sockets::system {

using Native = int;
using Length = socklen_t;

inline std::string resolverErrorText(int code)
{
    return ::gai_strerror(code);
}

} // namespace fotozam::net::sockets::system
