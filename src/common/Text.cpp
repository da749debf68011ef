/*
 * UTF-8 helpers that count characters by their lead byte's length (cp1250::characterLength) rather
 * than decoding them. They also split, trim, change ASCII letter case and escape bytes.
 * escapedText writes printable ASCII and well-formed multibyte characters as they are, backslash,
 * LF and CR as two-character escapes, and every other byte as "\xHH". unescapedText turns that
 * back into the same bytes.
 */
#include "common/Text.h"

#include "common/Cp1250.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace fotozam {

std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    // A truncated last character still counts as one: at then passes the end and the loop stops.
    for (std::size_t at = 0; at < utf8.size(); at += cp1250::characterLength(utf8[at]))
        ++count;
    return count;
}

std::string leftCharacters(std::string_view utf8, std::size_t count, std::size_t maxBytes)
{
    std::size_t at = 0;
    for (; at < utf8.size() && count > 0; --count) {
        // next is capped at the text's end, and a character that would reach past maxBytes stops
        // the cut, so no character is split. For "żółw" with count 2 and maxBytes 3, "ż" takes 2
        // bytes, and "ó" would reach 4, so only "ż" comes back.
        const std::size_t next = std::min(at + cp1250::characterLength(utf8[at]), utf8.size());
        if (next > maxBytes)
            break;
        at = next;
    }
    return std::string(utf8.substr(0, at));
}

std::string rightCharacters(std::string_view utf8, std::size_t count, std::size_t maxBytes)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < utf8.size(); at += cp1250::characterLength(utf8[at]))
        starts.push_back(at);
    // Starts at the count-th character from the end and moves right until the tail fits in
    // maxBytes, giving fewer characters rather than a split one. The result is empty when even the
    // last character does not fit.
    for (std::size_t i = starts.size() > count ? starts.size() - count : 0; i < starts.size(); ++i) {
        if (utf8.size() - starts[i] <= maxBytes)
            return std::string(utf8.substr(starts[i]));
    }
    return {};
}

std::string shortenedName(std::string_view name, std::size_t maxCharacters)
{
    if (characterCount(name) <= maxCharacters)
        return std::string(name);
    const auto dot = name.rfind('.');
    // With no dot the extension length is set to the limit, so the name is cut like plain text.
    // "holiday.jpeg" with 8 keeps ".jpeg" (5 characters) and 3 characters before it: "hol.jpeg".
    const std::size_t extensionLength = dot == std::string_view::npos ? maxCharacters : characterCount(name.substr(dot));
    // An extension as long as the limit or longer cannot be kept, so the whole name is cut from
    // the left.
    if (extensionLength >= maxCharacters)
        return leftCharacters(name, maxCharacters);
    return leftCharacters(name.substr(0, dot), maxCharacters - extensionLength) + std::string(name.substr(dot));
}

std::string byteCountText(double bytes)
{
    constexpr double kKilo = 1024, kMega = 1024 * 1024;
    char text[32];
    // 1536 gives "2 KB" (1.5 rounds away from zero), 1572864 gives "1,5 MB"; the point printed by
    // "%.1f" is turned into ",".
    if (bytes < kKilo)
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    else if (bytes < kMega)
        std::snprintf(text, sizeof text, "%.0f KB", std::round(bytes / kKilo));
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / kMega);
    std::string out = text;
    if (const auto point = out.find('.'); point != std::string::npos)
        out[point] = ',';
    return out;
}

std::vector<std::string_view> splitAt(std::string_view text, std::string_view delimiter)
{
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const auto end = text.find(delimiter, start);
        // Each delimiter ends a piece, so "a,,b" split at "," gives "a", "" and "b", and an empty
        // text gives one empty piece.
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + delimiter.size();
    }
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const auto end = text.find_first_of("\r\n", start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return lines;
        // A CR LF pair is one break, a lone CR or LF is one too: "a\r\n\nb" gives "a", "" and "b".
        // A trailing break leaves a last empty line.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

std::string_view trimmed(std::string_view text, std::string_view blanks)
{
    const auto first = text.find_first_not_of(blanks);
    // A text of blanks only gives an empty view.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string asciiUpperCase(std::string_view text)
{
    std::string out(text);
    // Only A to Z and a to z change, so UTF-8 bytes of 0x80 and above pass untouched.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string asciiLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace fotozam

namespace fotozam {

std::string escapedText(std::string_view bytes)
{
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\\') {
            out += "\\\\";
            ++at;
        } else if (byte == '\n') {
            out += "\\n";
            ++at;
        } else if (byte == '\r') {
            out += "\\r";
            ++at;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++at;
        } else if (const std::size_t length = byte >= 0x80 ? cp1250::wellFormedLength(bytes.substr(at)) : 0; length > 1) {
            out.append(bytes.substr(at, length));
            at += length;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
            ++at;
        }
    }
    return out;
}

std::optional<std::string> unescapedText(std::string_view line)
{
    std::string out;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] != '\\') {
            out += line[at];
            continue;
        }
        // A backslash at the very end has no kind after it and makes the line unreadable.
        const char kind = at + 1 < line.size() ? line[at + 1] : '\0';
        if (kind == '\\' || kind == 'n' || kind == 'r') {
            out += kind == 'n' ? '\n' : kind == 'r' ? '\r' : '\\';
            ++at;
            continue;
        }
        unsigned int byte = 0;
        const char* first = line.data() + at + 2;
        // Only "\x" followed by exactly two hex digits is accepted; "\x4" at the end or "\xG1"
        // gives no text.
        if (kind != 'x' || at + 4 > line.size() || std::from_chars(first, first + 2, byte, 16).ptr != first + 2)
            return std::nullopt;
        out += static_cast<char>(byte);
        // Skips the "x" and the first digit here; the loop's own step skips the second.
        at += 3;
    }
    return out;
}

} // namespace fotozam
