#pragma once

// A server's reply on an FTP or SMTP control connection: a three-digit code and its text lines.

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

} // namespace fotozam::net
