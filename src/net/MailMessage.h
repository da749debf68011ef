#pragma once

// The order e-mail and the bytes it goes out as: header lines with encoded words for everything
// outside ASCII, a plain-text body in code page 1250 (or UTF-8) declared as such. The wire forms are
// small pure functions; every one of them takes and gives bytes of the message's character set
// unless it says otherwise.

#include "common/Clock.h"

#include <string>
#include <string_view>
#include <vector>

namespace fotozam::net {

// An address and a display name, in UTF-8.
struct MailAddress {
    std::string address;
    std::string name;
};

// The character set a message goes out in: code page 1250, or UTF-8 for text the code page lacks.
enum class MailCharset { Windows1250, Utf8 };

struct MailMessage {
    std::vector<MailAddress> from;
    MailAddress sender;
    std::vector<MailAddress> replyTo;
    std::vector<MailAddress> recipients;
    std::string subject;            // UTF-8
    std::vector<std::string> body;  // UTF-8 lines
    MailCharset charset = MailCharset::Windows1250;
};

// The text as encoded words where it must be (RFC 2047; Q encoding with label "windows-1250", B
// encoding with "utf-8"): runs of blank-separated segments holding a control character, a byte of
// 127 or more or one of specials are encoded, the rest is copied. No word is longer than 75
// characters; a longer run goes on in further words after CR LF and a space, never splitting a
// UTF-8 character.
std::string encodeWords(std::string_view text, std::string_view specials, MailCharset charset = MailCharset::Windows1250);

// From, To and Reply-To: each entry its address alone, or a quoted display name, or an encoded one,
// then " <address>"; entries separated by ", ". Takes UTF-8.
std::string writtenAddressList(const std::vector<MailAddress>& list, MailCharset charset = MailCharset::Windows1250);

// The Sender line's form: plain ASCII display names unquoted or quoted as they need; a display
// name outside ASCII as encoded words like the other address lines. Takes UTF-8.
std::string senderForm(const MailAddress& sender, MailCharset charset = MailCharset::Windows1250);

// "Tue, 9 Dec 2008 14:03:07 +0100".
std::string formatDateLine(const LocalDateTime& local, int utcOffsetMinutes);

// One header line folded where it is longer than 78 characters (after a blank or comma outside a
// quoted string), each resulting line without trailing blanks and ended by CR LF.
std::string foldHeader(std::string_view line);

// Everything the DATA command carries before its final "." line: the header lines, an empty line,
// the dot-stuffed body lines and one more empty line. A From entry without a display name shows
// its address as the name.
std::string messageData(const MailMessage& message, const LocalDateTime& now, int utcOffsetMinutes);

} // namespace fotozam::net
