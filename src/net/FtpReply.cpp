/*
 * Reads the replies of the FTP control connection and the parts of their text that the client
 * uses. FtpReplyAssembler gathers raw lines until one ends the reply, then rebuilds the code and
 * text lines with the code prefix removed. parsePasvReply, parseDirectoryReply, capabilitiesOf and
 * hasCapability read those rebuilt lines. An unusable passive reply throws FtpError built from a
 * message, whose code is 0.
 */
#include "net/FtpReply.h"

#include "common/Cp1250.h"
#include "common/Text.h"

#include <charconv>

namespace fotozam::net {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWithCode(std::string_view line)
{
    return line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
}

// Spaces around the field are allowed. An empty field, a non-number or trailing text gives -1,
// which callers reject as out of range.
int numberOf(std::string_view field)
{
    field = trimmed(field, " ");
    int value = -1;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && !field.empty() ? value : -1;
}

} // namespace

bool FtpReplyAssembler::add(std::string_view line)
{
    // Blank lines before a reply starts are dropped; blank lines inside a multi-line reply are
    // kept.
    if (raw_.empty() && line.empty())
        return false;
    raw_.emplace_back(line);
    // "226 Done" ends a reply, and so does a bare line of one to three digits such as "226".
    // "226-Done" is a continuation.
    const bool last = (startsWithCode(line) && line.size() > 3 && line[3] == ' ')
                      || (!line.empty() && line.size() <= 3 && line.find_first_not_of("0123456789") == std::string_view::npos);
    if (!last)
        return false;

    // The code comes from the ending line's first characters, up to three of them, so a bare "22"
    // gives code 22.
    const std::string_view code = line.substr(0, std::min<std::size_t>(3, line.size()));
    std::from_chars(code.data(), code.data() + code.size(), reply_.code);
    reply_.lines.clear();
    for (const std::string& raw : raw_) {
        const std::string_view view = raw;
        // A line that starts with the code followed by a space, a dash or nothing loses the code
        // and its separator: "211-Features" becomes "Features". Any other line loses only its
        // leading spaces: " SIZE" becomes "SIZE".
        if (view.substr(0, code.size()) == code && (view.size() == code.size() || view[code.size()] == ' ' || view[code.size()] == '-'))
            reply_.lines.emplace_back(view.substr(std::min(view.size(), code.size() + 1)));
        else
            reply_.lines.emplace_back(view.substr(std::min(view.find_first_not_of(' '), view.size())));
    }
    return true;
}

PassiveAddress parsePasvReply(std::string_view firstLine)
{
    // "Entering Passive Mode (192,168,1,5,195,80)" gives the numbers inside the parentheses. A
    // reply without both parentheses gives its last word.
    const std::string_view line = trimmed(firstLine, " ");
    const auto open = line.find('(');
    const auto close = line.find(')', open == std::string_view::npos ? 0 : open);
    std::string_view numbers;
    if (open != std::string_view::npos && close != std::string_view::npos)
        numbers = line.substr(open + 1, close - open - 1);
    else
        numbers = line.substr(line.rfind(' ') == std::string_view::npos ? 0 : line.rfind(' ') + 1);

    const std::vector<std::string_view> fields = splitAt(numbers, ",");
    if (fields.size() < 6)
        throw FtpError("Unusable passive reply: " + std::string(firstLine));
    const int high = numberOf(fields[4]);
    const int low = numberOf(fields[5]);
    // A port of 0 is rejected. For fields 195 and 80 the port is 195*256+80 = 50000. The four host
    // fields are only trimmed and joined with dots.
    if (high < 0 || high > 255 || low < 0 || low > 255 || (high == 0 && low == 0))
        throw FtpError("Unusable passive reply: " + std::string(firstLine));
    PassiveAddress address;
    for (int i = 0; i < 4; ++i)
        address.host += (i ? "." : "") + std::string(trimmed(fields[static_cast<std::size_t>(i)], " "));
    address.port = high * 256 + low;
    return address;
}

std::optional<std::string> parseDirectoryReply(std::string_view firstLine)
{
    // For "\"/a\"\"b\" is current" the result is /a"b: each doubled quote adds one quote, and the
    // first single quote ends the name.
    const auto open = firstLine.find('"');
    if (open == std::string_view::npos)
        return std::nullopt;
    std::string directory;
    for (std::size_t at = open + 1; at < firstLine.size(); ++at) {
        if (firstLine[at] != '"') {
            directory += firstLine[at];
            continue;
        }
        if (at + 1 < firstLine.size() && firstLine[at + 1] == '"') {
            directory += '"';
            ++at;
            continue;
        }
        return directory;
    }
    return std::nullopt;
}

std::vector<std::string> capabilitiesOf(const FtpReply& featReply)
{
    // A FEAT reply opens with a line such as "Features:" and closes with "End". With two lines or
    // fewer there is nothing between them, so there are no capabilities.
    if (featReply.lines.size() <= 2)
        return {};
    return {featReply.lines.begin() + 1, featReply.lines.end() - 1};
}

bool hasCapability(const std::vector<std::string>& capabilities, std::string_view name)
{
    const std::string wanted = cp1250::lowerCaseText(name);
    for (const std::string& line : capabilities) {
        // Leading spaces are dropped and only the first word is compared, so " MLST type*;size*;"
        // matches "mlst".
        const std::string_view trimmed = std::string_view(line).substr(std::min(line.find_first_not_of(' '), line.size()));
        if (cp1250::lowerCaseText(trimmed.substr(0, trimmed.find(' '))) == wanted)
            return true;
    }
    return false;
}

} // namespace fotozam::net
