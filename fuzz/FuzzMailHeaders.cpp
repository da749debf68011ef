// Header text from the customer (on one line, as the message data puts it): encoded words decode
// back to exactly the text given, and a folded
// header line is made of lines ended by CR LF, each continuation line starting with a blank.

#include "common/Cp1250.h"
#include "net/MailMessage.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Decodes the windows-1250 Q words of a header value (RFC 2047: a word is complete and holds no
// blank), joining words that a line break separates, and copies everything else.
std::string decode(const std::string& value)
{
    const std::string open = "=?windows-1250?Q?";
    std::string out;
    std::size_t at = 0;
    bool afterWord = false;
    while (at < value.size()) {
        const auto end = value.compare(at, open.size(), open) == 0 ? value.find("?=", at + open.size()) : std::string::npos;
        const auto blank = value.find_first_of(" \t\r\n", at);
        if (end != std::string::npos && end < blank) {
            for (std::size_t i = at + open.size(); i < end; ++i) {
                if (value[i] == '_') {
                    out += ' ';
                } else if (value[i] == '=') {
                    out += static_cast<char>(hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]));
                    i += 2;
                } else {
                    out += value[i];
                }
            }
            at = end + 2;
            afterWord = true;
            continue;
        }
        if (afterWord && value.compare(at, 3 + open.size(), "\r\n " + open) == 0) {
            at += 3;
            continue;
        }
        afterWord = false;
        out += value[at++];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Header values are on one line when they are encoded, as the message data puts them.
    std::string oneLine(reinterpret_cast<const char*>(data), size);
    std::replace(oneLine.begin(), oneLine.end(), '\r', ' ');
    std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
    for (const char* specials : {"", "()[]<>:;.,@\\\""}) {
        if (decode(fotozam::net::encodeWords(oneLine, specials)) != oneLine)
            __builtin_trap();
    }
    const std::string folded = fotozam::net::foldHeader("Subject: " + fotozam::net::encodeWords(oneLine, ""));
    for (std::size_t start = 0; start < folded.size();) {
        const auto end = folded.find("\r\n", start);
        if (end == std::string::npos || (start > 0 && folded[start] != ' '))
            __builtin_trap();
        start = end + 2;
    }
    return 0;
}
