#pragma once

// The wire forms of the FTP control connection (RFC 959): assembling a reply from its lines, and
// reading the address of a passive-mode reply.

#include "common/Error.h"
#include "net/ServerReply.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam::net {

// A refused FTP command or a reply the client cannot use; the message is the server's reply (code
// and text) or says what was wrong with it.
class FtpError : public Error {
public:
    using Error::Error;
    explicit FtpError(const ServerReply& reply) : Error(reply.text()), code_(reply.code) {}

    // The refusing reply's code; 0 when it was the client that could not use a reply or a request.
    int code() const { return code_; }

private:
    int code_ = 0;
};

// A line that does not begin with the reply's code gives its text without leading spaces.
using FtpReply = ServerReply;

// Collects one reply line by line. Blank lines ahead of a reply are skipped. The reply ends with a
// line of three digits and a space, or with a line of at most three characters, all digits.
class FtpReplyAssembler {
public:
    // Adds a line; true when it ended the reply.
    bool add(std::string_view line);
    const FtpReply& reply() const { return reply_; }

private:
    std::vector<std::string> raw_;
    FtpReply reply_;
};

struct PassiveAddress {
    std::string host;
    int port = 0;
};

// The address of a 227 reply's first text line: the six numbers between "(" and ")", or after the
// last space when either is missing. Throws FtpError when the port fields are not numbers.
PassiveAddress parsePasvReply(std::string_view firstLine);

// The directory a 257 reply's first text line names: what stands between its first quote and the
// closing one, a doubled quote standing for one (RFC 959). None without a closing quote.
std::optional<std::string> parseDirectoryReply(std::string_view firstLine);

// The capabilities of a FEAT reply: its text lines without the first and the last.
std::vector<std::string> capabilitiesOf(const FtpReply& featReply);

// Whether a capability line's first word is name, without regard to letter case.
bool hasCapability(const std::vector<std::string>& capabilities, std::string_view name);

} // namespace fotozam::net
