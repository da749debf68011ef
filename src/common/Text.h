#pragma once

// Character-level operations on UTF-8 text: lengths count characters, and cutting never splits one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam {

std::size_t characterCount(std::string_view utf8);

// The first or the last count characters of the text (all of it when it is shorter), and fewer
// when they would take more than maxBytes bytes.
std::string leftCharacters(std::string_view utf8, std::size_t count, std::size_t maxBytes = SIZE_MAX);
std::string rightCharacters(std::string_view utf8, std::size_t count, std::size_t maxBytes = SIZE_MAX);

// A file name of at most maxCharacters: a longer one loses the end of its base, so it keeps its
// extension (from the last "."); only an extension that alone does not fit is cut too.
std::string shortenedName(std::string_view name, std::size_t maxCharacters);

// A number of bytes as the customer reads it, 1024-based with a decimal comma: "512 B", "49 KB",
// "1,5 MB".
std::string byteCountText(double bytes);

// The pieces of the text between the delimiters, all of them, empty ones included ("a,,b" gives
// "a", "", "b"; "" gives one empty piece).
std::vector<std::string_view> splitAt(std::string_view text, std::string_view delimiter);

// The lines of the text, ended by CR LF, a lone CR or a lone LF; the piece after the last line end
// counts as a line too, also when it is empty ("a\n" gives "a", "").
std::vector<std::string_view> splitLines(std::string_view text);

// The text without the given blanks at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");

// The text as one line of a file of the program's own: a backslash starts "\\", "\n", "\r" or "\xNN"
// (any byte that is not printable ASCII or part of a well-formed UTF-8 character), so any bytes come
// back from unescapedText as they were; none there for an unknown escape.
std::string escapedText(std::string_view bytes);
std::optional<std::string> unescapedText(std::string_view line);

// ASCII letters in upper or lower case; every other byte as it is. For protocol words and names.
std::string asciiUpperCase(std::string_view text);
std::string asciiLowerCase(std::string_view text);

} // namespace fotozam
