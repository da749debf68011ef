/*
 * Converts between UTF-8 and code page 1250 through one table of the upper 128 bytes' code points.
 * UTF-8 is decoded with strict well-formedness checks and encoded back in at most three bytes.
 * Lower-casing is defined on code page bytes, and the UTF-8 helpers send each character through
 * its byte and back, so one case rule serves both forms.
 */
#include "common/Cp1250.h"

#include <array>
#include <cstdint>

namespace fotozam::cp1250 {
namespace {

// Unicode code points of bytes 0x80 to 0xFF.
constexpr std::array<char32_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Code points below 0x80 are their own byte; others are found by a linear search of the table, and
// a code point it lacks becomes '?'.
char byteOf(char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<char>(codePoint);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == codePoint)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Only one- to three-byte forms are written; every code point this file passes in is below
// 0x10000.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Only the lead byte is read and nothing after it is checked: a continuation byte (0x80 to 0xBF)
// gives 1, and 0xE2 gives 3.
std::size_t characterLength(char leadByte)
{
    const auto lead = static_cast<std::uint8_t>(leadByte);
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Reads utf8[0] without a check, so the text must not be empty. Leads 0xC0, 0xC1 and 0xF5 upward
// give 0, which rules out overlong two-byte forms.
std::size_t wellFormedLength(std::string_view utf8)
{
    const auto lead = static_cast<std::uint8_t>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > utf8.size())
        return 0;
    // 0x7F >> length keeps the lead's payload bits: for length 3 the mask is 0x0F, so lead 0xE2
    // contributes 2.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(utf8[k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // For example, E0 80 80 decodes to 0, below 0x800, and is refused as overlong.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    return overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? 0 : length;
}

std::string fromUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = wellFormedLength(utf8.substr(i));
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // Decoded again here, since wellFormedLength returns only the length.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        out += byteOf(cp);
        i += length;
    }
    return out;
}

std::string toUtf8(std::string_view bytes)
{
    std::string out;
    // Each byte takes at most three UTF-8 bytes; twice the size is only a first reserve.
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        appendUtf8(out, b < 0x80 ? char32_t{b} : kHighHalf[b - 0x80]);
    }
    return out;
}

// Bytes not matched below stay unchanged, 0xD7 among them. ASCII capitals and 0xC0 to 0xDE move by
// 0x20, the listed bytes move by 0x10, and 0xA5 and 0xBC are mapped one by one.
std::string lowerCase(std::string_view bytes)
{
    std::string out(bytes);
    for (char& c : out) {
        const auto b = static_cast<std::uint8_t>(c);
        std::uint8_t lower = b;
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
            lower = b + 0x20;
        else if (b == 0x8A || (b >= 0x8C && b <= 0x8F))
            lower = b + 0x10;
        else if (b == 0xA3 || b == 0xAA || b == 0xAF)
            lower = b + 0x10;
        else if (b == 0xA5)
            lower = 0xB9;
        else if (b == 0xBC)
            lower = 0xBE;
        c = static_cast<char>(lower);
    }
    return out;
}

} // namespace fotozam::cp1250

namespace fotozam::cp1250 {

// A "?" from fromUtf8 is accepted only when the input itself was "?", because fromUtf8 also writes
// "?" for missing and malformed characters. Empty input, or more than one character, gives a
// result that is not one byte, and so none.
std::optional<char> byteOf(std::string_view utf8Character)
{
    const std::string byte = fromUtf8(utf8Character);
    if (byte.size() != 1 || (byte == "?" && utf8Character != "?"))
        return std::nullopt;
    return byte[0];
}

// Searches all 256 bytes for another byte that lower-cases to this one; the first found, as UTF-8,
// is the capital. A character with no such byte, or one the code page lacks, comes back unchanged.
std::string capital(std::string_view utf8Character)
{
    if (const auto byte = byteOf(utf8Character))
        for (int candidate = 0; candidate < 256; ++candidate) {
            const std::string capitalByte(1, static_cast<char>(candidate));
            if (capitalByte[0] != *byte && lowerCase(capitalByte)[0] == *byte)
                return toUtf8(capitalByte);
        }
    return std::string(utf8Character);
}

// Stops at the first malformed or missing character; empty text gives true.
bool holdsAll(std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = wellFormedLength(utf8.substr(at));
        if (length == 0 || !byteOf(utf8.substr(at, length)))
            return false;
        at += length;
    }
    return true;
}

std::string lowerCaseText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        // Steps by the lead byte's announced length, so a malformed sequence, or a character the
        // code page lacks, is copied as it stands; substr clamps at the text's end.
        const auto character = utf8.substr(0, characterLength(utf8.front()));
        const std::optional<char> byte = byteOf(character);
        out += byte ? toUtf8(lowerCase(std::string(1, *byte))) : std::string(character);
        utf8.remove_prefix(character.size());
    }
    return out;
}

} // namespace fotozam::cp1250
