/*
 * Turns an order e-mail into the bytes of an SMTP DATA section. Each header value goes into the
 * message's character set and onto one line. Where a value holds bytes outside printable ASCII or
 * address specials, it becomes RFC 2047 encoded words, and each header line is folded to 78
 * columns. messageData ties the pieces together: it gets values from writtenAddressList,
 * senderForm, encodeWords and formatDateLine, and folds each line with foldHeader. encodeWords
 * uses Q encoding for code page 1250 and B encoding for UTF-8; both break long runs with CR LF and
 * a space, which foldHeader keeps as fixed fold points.
 */
#include "net/MailMessage.h"

#include "common/Cp1250.h"
#include "common/Text.h"
#include "net/Base64.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace fotozam::net {
namespace {

// The RFC 2047 limit on one encoded word, with its opening and closing "?=" included.
constexpr std::size_t kMaxWordLength = 75;
// Passed to encodeWords for display names, so a segment holding one of these is encoded along with
// any byte outside ASCII.
constexpr std::string_view kAddressSpecials = "()[]<>:;.,@\\\"";
// The atom characters besides letters and digits; text made only of these, letters and digits can
// go unquoted.
constexpr std::string_view kAtext = "!#$%&'*+-/=?_`{}|~";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isAsciiAlphanumeric(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Only bytes 32 to 126 pass; tab, line breaks and any byte of 128 or more (negative as a signed
// char) fail.
bool isPrintableAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 32 && c <= 126; });
}

// Text in the message's character set.
std::string bytesOf(std::string_view utf8, MailCharset charset)
{
    return charset == MailCharset::Utf8 ? std::string(utf8) : cp1250::fromUtf8(utf8);
}

// A display name, address or subject in the message's character set, on one line: a line break
// inside it would start a new header line.
std::string headerText(std::string_view utf8, MailCharset charset)
{
    std::string bytes = bytesOf(utf8, charset);
    // Line breaks become spaces, not nothing, so the words on either side stay apart.
    std::replace(bytes.begin(), bytes.end(), '\r', ' ');
    std::replace(bytes.begin(), bytes.end(), '\n', ' ');
    return bytes;
}

// Whether the text already holds a complete encoded word of an ISO, WINDOWS or KOI8 character set.
bool holdsEncodedWord(std::string_view text)
{
    // Each "=?" is tried as a start: the label runs to the next '?', one encoding letter and
    // another '?' must follow, and a "?=" must come later. For "=?ISO-8859-2?Q?x?=" the label is
    // ISO-8859-2 and the result is true.
    for (auto start = text.find("=?"); start != std::string_view::npos; start = text.find("=?", start + 2)) {
        const auto labelEnd = text.find('?', start + 2);
        if (labelEnd == std::string_view::npos || labelEnd + 2 >= text.size() || text[labelEnd + 2] != '?')
            continue;
        const std::string label = asciiUpperCase(text.substr(start + 2, labelEnd - start - 2));
        const bool knownLabel = label.rfind("ISO", 0) == 0 || label.rfind("WINDOWS", 0) == 0 || label.rfind("KOI8", 0) == 0;
        if (knownLabel && text.find("?=", labelEnd + 3) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string quoted(std::string_view text)
{
    // Backslash and double quote get a backslash in front; every other byte is copied as it is.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string writtenEntry(const MailAddress& entry, MailCharset charset)
{
    const std::string name = headerText(entry.name, charset);
    const std::string address = headerText(entry.address, charset);
    // With no display name the entry is the bare address. A printable ASCII name is always quoted
    // here, whatever it holds. Any other name is encoded with the address specials.
    if (name.empty())
        return address;
    if (isPrintableAscii(name))
        return quoted(name) + " <" + address + ">";
    return encodeWords(name, kAddressSpecials, charset) + " <" + address + ">";
}

// The address with its local part quoted when that holds a character outside the atom set other
// than ".".
std::string plainAddress(const std::string& address, bool* quotedLocalPart)
{
    // rfind takes the last '@', so any earlier '@' stays in the local part. With no '@' the whole
    // address is the local part and nothing is appended.
    const auto at = address.rfind('@');
    const std::string_view local = std::string_view(address).substr(0, at);
    const auto odd = std::find_if(local.begin(), local.end(), [](char c) {
        return !isAsciiAlphanumeric(c) && kAtext.find(c) == std::string_view::npos;
    });
    *quotedLocalPart = odd != local.end() && *odd != '.';
    if (!*quotedLocalPart)
        return address;
    return quoted(local) + (at == std::string::npos ? "" : address.substr(at));
}

// Returns 0 for Sunday up to 6 for Saturday, the order of kDays in formatDateLine.
int dayOfWeek(int year, int month, int day)
{
    // Days since 1970-01-01 (a Thursday), by the civil-calendar formula.
    year -= month <= 2;
    // January and February count as months of the year before, so the leap day ends the year.
    // Rounding down for negative years keeps them in the right 400-year era.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // Day of the year counted from March 1: March gives (153 * 0 + 2) / 5 = 0, and January gives
    // (153 * 10 + 2) / 5 = 306.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 Gregorian years; 719468 moves the count from 0000-03-01
    // to 1970-01-01.
    const long days = static_cast<long>(era) * 146097 + dayOfEra - 719468;
    // days % 7 is negative before 1970, so 11 (7 plus Thursday's 4) is added before the last
    // modulo. days = 0 gives 11 % 7 = 4, Thursday; days = -1 gives 10 % 7 = 3, Wednesday.
    return static_cast<int>(((days % 7) + 11) % 7);
}

// The body's lines as the wire wants them: a line break inside an item starts a new line, so that
// no line can end the message early.
std::vector<std::string> wireLines(const std::vector<std::string>& body)
{
    std::vector<std::string> lines;
    for (const std::string& item : body)
        for (const std::string_view line : splitLines(item))
            lines.emplace_back(line);
    return lines;
}

// UTF-8 text as B-encoded words (a third of the length of Q for letters outside ASCII, so a name
// mostly fits one word), each of whole characters.
std::string base64Words(std::string_view utf8)
{
    constexpr std::string_view kOpening = "=?utf-8?B?";
    // The opening's 10 characters, 4 per started group of 3 bytes, and the closing "?=". 45 bytes
    // give 10 + 60 + 2 = 72 and 46 give 76, so one word carries at most 45 bytes.
    const auto wordLength = [&](std::size_t bytes) { return kOpening.size() + (bytes + 2) / 3 * 4 + 2; };
    std::string out, chunk;
    for (std::size_t at = 0; at < utf8.size();) {
        // One whole character: its length comes from the lead byte and is cut to the bytes that
        // are left.
        const std::size_t length = std::min(cp1250::characterLength(utf8[at]), utf8.size() - at);
        // The chunk is closed before the character that would take the word past 75, never inside
        // it.
        if (!chunk.empty() && wordLength(chunk.size() + length) > kMaxWordLength) {
            out += std::string(kOpening) + base64(chunk) + "?=\r\n ";
            chunk.clear();
        }
        chunk.append(utf8.substr(at, length));
        at += length;
    }
    return out + std::string(kOpening) + base64(chunk) + "?=";
}

} // namespace

std::string encodeWords(std::string_view text, std::string_view specials, MailCharset charset)
{
    // When the text already holds something shaped like an encoded word, '=' joins the encode set.
    // That segment is then encoded itself, and a reader does not decode the original characters as
    // a word.
    const bool equalsSign = holdsEncodedWord(text);
    const auto inEncodeSet = [&](char c) {
        const auto byte = static_cast<std::uint8_t>(c);
        return byte < 32 || byte >= 127 || specials.find(c) != std::string_view::npos || (equalsSign && c == '=');
    };

    // Segments: blanks, then non-blanks.
    struct Segment {
        // start is where the leading blanks begin, wordStart where the word begins, and end is
        // just after it. For "  ab c" the segments are {0, 2, 4} and {4, 5, 6}.
        std::size_t start, wordStart, end;
        bool needsEncoding;
    };
    std::vector<Segment> segments;
    for (std::size_t at = 0; at < text.size();) {
        Segment segment{at, at, at, false};
        while (segment.wordStart < text.size() && isBlank(text[segment.wordStart]))
            ++segment.wordStart;
        segment.end = segment.wordStart;
        while (segment.end < text.size() && !isBlank(text[segment.end]))
            segment.needsEncoding |= inEncodeSet(text[segment.end++]);
        segments.push_back(segment);
        at = segment.end;
    }

    const std::string opening = "=?windows-1250?Q?";
    std::string out;
    for (std::size_t i = 0; i < segments.size();) {
        if (!segments[i].needsEncoding) {
            out.append(text.substr(segments[i].start, segments[i].end - segments[i].start));
            ++i;
            continue;
        }
        // Neighbouring segments that need encoding are joined into one run, because a decoder
        // drops the blanks between two encoded words; inside the run the blanks are encoded.
        std::size_t last = i;
        while (last + 1 < segments.size() && segments[last + 1].needsEncoding)
            ++last;
        // Only the first segment's leading blanks stay outside the encoded run.
        out.append(text.substr(segments[i].start, segments[i].wordStart - segments[i].start));
        const std::string_view run = text.substr(segments[i].wordStart, segments[last].end - segments[i].wordStart);
        if (charset == MailCharset::Utf8) {
            out += base64Words(run);
            i = last + 1;
            continue;
        }
        std::string word = opening;
        for (const char c : run) {
            std::string item;
            // In Q, '?', '=' and '_' always become =XX, because they delimit a word or stand for a
            // space, and a space becomes '_'. Control bytes and bytes of 127 or more become =XX
            // too, so byte 0xE9 becomes =E9.
            if (inEncodeSet(c) || c == '?' || c == '=' || c == '_') {
                char hex[4];
                std::snprintf(hex, sizeof hex, "=%02X", static_cast<std::uint8_t>(c));
                item = hex;
            } else {
                item = c == ' ' ? '_' : c;
            }
            // The opening takes 17 characters and the closing 2, so a word carries at most 56
            // characters of payload. An =XX item is never split between two words.
            if (word.size() + item.size() + 2 > kMaxWordLength) {
                out += word + "?=\r\n ";
                word = opening;
            }
            word += item;
        }
        out += word + "?=";
        i = last + 1;
    }
    return out;
}

std::string writtenAddressList(const std::vector<MailAddress>& list, MailCharset charset)
{
    std::string out;
    for (const MailAddress& entry : list)
        out += (out.empty() ? "" : ", ") + writtenEntry(entry, charset);
    return out;
}

std::string senderForm(const MailAddress& sender, MailCharset charset)
{
    const std::string name = headerText(sender.name, charset);
    const std::string address = headerText(sender.address, charset);
    // A display name outside ASCII is written the same way as a From or To entry.
    if (!name.empty() && !isPrintableAscii(name))
        return writtenEntry(sender, charset);
    bool quotedLocalPart = false;
    const std::string plain = plainAddress(address, &quotedLocalPart);
    // With no name, the address stands alone, or in angle brackets when its local part had to be
    // quoted.
    if (name.empty())
        return quotedLocalPart ? "<" + plain + ">" : plain;
    // A name equal to the address apart from letter case adds nothing, so it is dropped.
    if (asciiUpperCase(name) == asciiUpperCase(address))
        return "<" + plain + ">";
    // A name of letters, digits, spaces and atom characters goes bare; a '.' or ',' or any other
    // printable character makes it quoted.
    const bool bare = std::all_of(name.begin(), name.end(), [](char c) {
        return isAsciiAlphanumeric(c) || c == ' ' || kAtext.find(c) != std::string_view::npos;
    });
    return (bare ? name : quoted(name)) + " <" + plain + ">";
}

std::string formatDateLine(const LocalDateTime& local, int utcOffsetMinutes)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The offset is written as a sign, then the hours and minutes of its absolute value: -90 gives
    // "-0130" and 60 gives "+0100".
    const int offset = std::abs(utcOffsetMinutes);
    char line[64];
    // The month is clamped only for the kMonths lookup; dayOfWeek gets the month as given.
    std::snprintf(line, sizeof line, "%s, %d %s %d %02d:%02d:%02d %c%02d%02d",
                  kDays[dayOfWeek(local.year, local.month, local.day)], local.day,
                  kMonths[std::clamp(local.month, 1, 12) - 1], local.year, local.hour, local.minute, local.second,
                  utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return line;
}

std::string foldHeader(std::string_view line)
{
    constexpr std::size_t kLimit = 78;
    // Fold points that encodeWords already put in ("\r\n ") are kept: each piece is folded on its
    // own and starts a new line.
    const std::vector<std::string_view> pieces = splitAt(line, "\r\n ");

    std::string out;
    const auto emit = [&out](std::string text) {
        text.erase(text.find_last_not_of(" \t") + 1);
        out += text + "\r\n";
    };
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        // Each piece after the first gets back the space that began its continuation line.
        std::string rest = (p == 0 ? "" : " ") + std::string(pieces[p]);
        while (rest.size() > kLimit) {
            std::size_t breakAt = std::string::npos;
            bool inQuotes = false;
            // Only the first 78 characters are scanned, and the last blank, tab or comma outside a
            // quoted string is kept. A backslash inside quotes skips the character it escapes, and
            // i > 0 stops the leading space of a continuation line from counting as a break.
            for (std::size_t i = 0; i < kLimit; ++i) {
                const char c = rest[i];
                if (c == '\\' && inQuotes) {
                    ++i;
                } else if (c == '"') {
                    inQuotes = !inQuotes;
                } else if (!inQuotes && (c == ' ' || c == '\t' || c == ',') && i > 0) {
                    breakAt = i;
                }
            }
            // Only blanks after the break: they are trimmed, and no empty line may end the header.
            const auto next = breakAt == std::string::npos ? std::string::npos : rest.find_first_not_of(" \t", breakAt + 1);
            // With no break point, the rest is written whole, even if longer than 78 characters.
            if (next == std::string::npos)
                break;
            // The break character stays on the line: a comma ends it, and a blank is trimmed by
            // emit. The next line begins with one space, and any further blanks after the break
            // are dropped.
            emit(rest.substr(0, breakAt + 1));
            rest = " " + rest.substr(next);
        }
        emit(rest);
    }
    return out;
}

std::string messageData(const MailMessage& message, const LocalDateTime& now, int utcOffsetMinutes)
{
    // Works on a copy, so the caller's message keeps its empty names.
    std::vector<MailAddress> from = message.from;
    for (MailAddress& entry : from)
        if (entry.name.empty())
            entry.name = entry.address;

    const MailCharset charset = message.charset;
    // Headers go out in this order. One with an empty value is left out, such as an empty Reply-To
    // list, or a Sender with no name and no address.
    const std::pair<const char*, std::string> headers[] = {
        {"From", writtenAddressList(from, charset)},
        {"Subject", encodeWords(headerText(message.subject, charset), "", charset)},
        {"To", writtenAddressList(message.recipients, charset)},
        {"Sender", senderForm(message.sender, charset)},
        {"Reply-To", writtenAddressList(message.replyTo, charset)},
        {"Date", formatDateLine(now, utcOffsetMinutes)},
        {"MIME-Version", "1.0"},
        {"Content-Type", charset == MailCharset::Utf8 ? "text/plain; charset=utf-8" : "text/plain; charset=windows-1250"},
        {"Content-Transfer-Encoding", "8bit"},
    };
    std::string data;
    for (const auto& [name, value] : headers)
        if (!value.empty())
            data += foldHeader(std::string(name) + ": " + value);
    data += "\r\n";
    for (const std::string& line : wireLines(message.body)) {
        const std::string bytes = bytesOf(line, charset);
        // Dot-stuffing: a line starting with '.' gets one more, so no body line can be read as the
        // "." that ends DATA.
        data += (bytes.starts_with('.') ? "." : "") + bytes + "\r\n";
    }
    return data + "\r\n";
}

} // namespace fotozam::net
