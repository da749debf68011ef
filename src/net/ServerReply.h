#pragma once

// A server's reply on an FTP or SMTP control connection: a three-digit code and its text lines.

#include "common/Cp1250.h"
#include "net/NetError.h"
#include "net/TcpConnection.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fotozam::net {

struct ServerReply {
    int code = 0;
    // The reply's lines without the leading code and separator.
    std::vector<std::string> lines;

    // The code and the lines, as the server wrote them: "550 No such file".
    std::string text() const
    {
        std::string text = std::to_string(code);
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i == 0 ? " " : "\n") + lines[i];
        return text;
    }
};

// A reply is a few lines: more than this is a broken or hostile server, handled like a close.
inline constexpr std::size_t kMaxReplySize = 64 * 1024;

// Reads one reply from a control connection, line by line (code page 1250) through an Assembler
// (bool add(std::string_view line), reply()), all of it within timeout. None when it did not come
// in time; throws NetError for a close, a socket error, or a reply over kMaxReplySize bytes.
template <typename Assembler>
std::optional<ServerReply> readServerReply(TcpConnection& connection, std::chrono::milliseconds timeout)
{
    Assembler assembler;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto tooLong = [] { return NetError("The reply is longer than " + std::to_string(kMaxReplySize) + " bytes"); };
    for (std::size_t left = kMaxReplySize;;) {
        if (left == 0)
            throw tooLong();
        std::optional<std::string> line;
        try {
            line = connection.readLine(deadline, left);
        } catch (const LineTooLongError&) {
            throw tooLong();
        }
        if (!line)
            return std::nullopt;
        if (assembler.add(cp1250::toUtf8(*line)))
            return assembler.reply();
        left -= std::min(left, line->size() + 2);
    }
}

} // namespace fotozam::net
