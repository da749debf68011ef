#pragma once

// Character-level operations on UTF-8 text: lengths count characters, and cutting never splits one.

#include <cstddef>
#include <string>
#include <string_view>

namespace fotozam {

std::size_t characterCount(std::string_view utf8);

// The first count characters of the text (all of it when it is shorter).
std::string leftCharacters(std::string_view utf8, std::size_t count);

// The text without the given blanks at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");

// ASCII letters in upper or lower case; every other byte as it is. For protocol words and names.
std::string asciiUpperCase(std::string_view text);
std::string asciiLowerCase(std::string_view text);

} // namespace fotozam
