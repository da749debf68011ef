#include "common/IniFile.h"

#include "common/AtomicFile.h"
#include "common/Cp1250.h"
#include "common/Error.h"
#include "common/Files.h"
#include "common/Text.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>


namespace fotozam {
namespace {

constexpr std::size_t kMaxValueLength = 2047;
constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line of the file, as UTF-8 text, and its line ending ("\r\n", "\n", "\r" or none at the end).
struct Line {
    std::string text;
    std::string ending;
};

// A file's lines. Files are code page 1250 unless they start with a UTF-8 byte-order mark (as a
// common editor saves them); either way the text in between is UTF-8, and writing gives back the
// same bytes for every line that did not change.
struct Content {
    bool utf8 = false;
    std::vector<Line> lines;
};

std::optional<std::string> readBytes(const std::string& path)
{
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

Content contentOf(std::string_view bytes)
{
    Content content;
    content.utf8 = bytes.starts_with(kByteOrderMark);
    if (content.utf8)
        bytes.remove_prefix(kByteOrderMark.size());
    const std::string text = content.utf8 ? std::string(bytes) : cp1250::toUtf8(bytes);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            content.lines.push_back({std::string(rest), ""});
            break;
        }
        const std::size_t endingLength = rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        content.lines.push_back({std::string(rest.substr(0, end)), std::string(rest.substr(end, endingLength))});
        rest.remove_prefix(end + endingLength);
    }
    return content;
}

std::string bytesOf(const Content& content)
{
    std::string text;
    for (const auto& line : content.lines)
        text += line.text + line.ending;
    return content.utf8 ? std::string(kByteOrderMark) + text : cp1250::fromUtf8(text);
}

std::string folded(std::string_view name)
{
    return cp1250::lowerCaseText(trimmed(name));
}

// The folded name of the section a line opens, if it opens one.
std::optional<std::string> sectionName(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return cp1250::lowerCaseText(line.substr(1, close - 1));
}

bool isKeyLine(std::string_view line, const std::string& foldedKey)
{
    const auto equals = line.find('=');
    return equals != std::string_view::npos && folded(line.substr(0, equals)) == foldedKey;
}

// Where a section's lines lie: the header's index and one past its last line.
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> findSection(const std::vector<Line>& lines, const std::string& foldedSection)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (sectionName(lines[i].text) != foldedSection)
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end].text))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, SectionRange section, const std::string& foldedKey)
{
    for (std::size_t i = section.header + 1; i < section.end; ++i)
        if (isKeyLine(lines[i].text, foldedKey))
            return i;
    return std::nullopt;
}

std::string unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return leftCharacters(value, kMaxValueLength);
}

// A value is one line: a line break in it would start lines of their own, read back as other keys.
std::string oneLine(std::string_view value)
{
    std::string line;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const bool crLf = value[at] == '\r' && at + 1 < value.size() && value[at + 1] == '\n';
        line += value[at] == '\r' || value[at] == '\n' ? ' ' : value[at];
        at += crLf ? 1 : 0;
    }
    return line;
}

// Sets one key in the lines of a file, as a write of that key alone would.
void setValue(std::vector<Line>& lines, const IniEntry& value)
{
    Line entry{value.key + "=" + oneLine(value.value), std::string(kNewLine)};

    if (const auto range = findSection(lines, folded(value.section))) {
        if (const auto index = findKey(lines, *range, folded(value.key))) {
            entry.ending = lines[*index].ending.empty() ? std::string(kNewLine) : lines[*index].ending;
            lines[*index] = entry;
        } else {
            // A new key follows the section's last entry, ahead of the blank lines that separate
            // it from the next section.
            std::size_t at = range->end;
            while (at > range->header + 1 && trimmed(lines[at - 1].text).empty())
                --at;
            if (lines[at - 1].ending.empty())
                lines[at - 1].ending = kNewLine;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    } else {
        if (!lines.empty() && lines.back().ending.empty())
            lines.back().ending = kNewLine;
        lines.push_back({"[" + value.section + "]", std::string(kNewLine)});
        lines.push_back(entry);
    }
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    const auto bytes = readBytes(path_);
    if (!bytes)
        return std::string(defaultValue);
    const Content content = contentOf(*bytes);
    const auto range = findSection(content.lines, cp1250::lowerCaseText(section));
    if (!range)
        return std::string(defaultValue);
    const auto index = findKey(content.lines, *range, folded(key));
    if (!index)
        return std::string(defaultValue);
    const std::string_view line = content.lines[*index].text;
    return unquote(trimmed(line.substr(line.find('=') + 1)));
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    const std::string text = readString(section, key, "");
    const bool hexadecimal = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = hexadecimal ? std::string_view(text).substr(2) : std::string_view(text);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hexadecimal ? 16 : 10);
    const bool whole = !digits.empty() && !(hexadecimal && digits.front() == '-');
    return whole && error == std::errc() && end == digits.data() + digits.size() ? value : defaultValue;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    writeStrings({{std::string(section), std::string(key), std::string(value)}});
}

void IniFile::writeStrings(const std::vector<IniEntry>& entries)
{
    Content content;
    if (std::filesystem::exists(pathOf(path_))) {
        const auto bytes = readBytes(path_);
        if (!bytes)
            throw IniWriteError(path_);
        content = contentOf(*bytes);
    }
    for (const IniEntry& entry : entries)
        setValue(content.lines, entry);
    if (!replaceFileAtomically(path_, bytesOf(content)))
        throw IniWriteError(path_);
}

} // namespace fotozam
