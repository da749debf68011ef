#pragma once

// A failure of the transport: name resolution, connecting, reading or writing a socket. The message
// is the operating system's (or the resolver's) own.

#include "common/Error.h"

namespace fotozam::net {

class NetError : public Error {
public:
    using Error::Error;
};

// A wait that ran out: the peer, or the network to it, went silent.
class TimeoutError : public NetError {
public:
    using NetError::NetError;
};

// A line longer than the reader allows: a broken or hostile peer.
class LineTooLongError : public NetError {
public:
    LineTooLongError() : NetError("Max line length exceeded.") {}
};

} // namespace fotozam::net
