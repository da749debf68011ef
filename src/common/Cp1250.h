#pragma once

// Code page 1250, the 8-bit encoding of every byte the program exchanges with the outside world
// (settings files, the order description, FTP and SMTP). Inside, text is UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace fotozam::cp1250 {

// UTF-8 to code page 1250. A character the code page lacks, and every byte of malformed UTF-8,
// becomes "?".
std::string fromUtf8(std::string_view utf8);

// The code page's byte for one UTF-8 character; none when the code page lacks the character or the
// bytes are no well-formed character.
std::optional<char> byteOf(std::string_view utf8Character);

// Whether the code page has every character of the text; malformed bytes it has not.
bool holdsAll(std::string_view utf8);

// Code page 1250 to UTF-8. The five unassigned bytes map to the control characters of the same
// number, so every byte string survives a round trip.
std::string toUtf8(std::string_view bytes);

// Lower-cases the letters of code page 1250 (ASCII and the accented ones) in a code page 1250
// byte string; other bytes are unchanged. This is the letter case rule of names in settings files.
std::string lowerCase(std::string_view bytes);

// The same rule on UTF-8 text: letters the code page has are lower-cased, every other character is
// kept as it is.
std::string lowerCaseText(std::string_view utf8);

// The UTF-8 character (one, the first of a text) as a capital, where the code page has its capital;
// any other character is kept as it is.
std::string capital(std::string_view utf8Character);

// The length in bytes of the UTF-8 character that starts with this byte (1 for a stray byte).
std::size_t characterLength(char leadByte);

// The length in bytes of the well-formed UTF-8 character at the start of a non-empty text; 0 when
// the text starts with a byte of malformed UTF-8.
std::size_t wellFormedLength(std::string_view utf8);

} // namespace fotozam::cp1250
