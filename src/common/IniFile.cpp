#include "common/IniFile.h"

#include "common/AtomicFile.h"
#include "common/Cp1250.h"
#include "common/Error.h"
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

// One line of the file as stored: its text and its line ending ("\r\n", "\n" or none at the end).
struct Line {
    std::string text;
    std::string ending;
};

std::optional<std::string> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

std::vector<Line> fileLines(std::string_view bytes)
{
    std::vector<Line> lines;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({std::string(bytes), ""});
            break;
        }
        const bool crlf = end > 0 && bytes[end - 1] == '\r';
        lines.push_back({std::string(bytes.substr(0, crlf ? end - 1 : end)), crlf ? "\r\n" : "\n"});
        bytes.remove_prefix(end + 1);
    }
    return lines;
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
    return cp1250::lowerCase(line.substr(1, close - 1));
}

bool isKeyLine(std::string_view line, const std::string& foldedKey)
{
    const auto equals = line.find('=');
    return equals != std::string_view::npos && cp1250::lowerCase(trimmed(line.substr(0, equals))) == foldedKey;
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
    return std::string(value.substr(0, kMaxValueLength));
}

// Sets one key in the lines of a file, as a write of that key alone would.
void setValue(std::vector<Line>& lines, const IniEntry& value)
{
    const std::string sectionBytes = cp1250::fromUtf8(value.section);
    const std::string keyBytes = cp1250::fromUtf8(value.key);
    Line entry{keyBytes + "=" + cp1250::fromUtf8(value.value), std::string(kNewLine)};

    if (const auto range = findSection(lines, cp1250::lowerCase(sectionBytes))) {
        if (const auto index = findKey(lines, *range, cp1250::lowerCase(keyBytes))) {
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
        lines.push_back({"[" + sectionBytes + "]", std::string(kNewLine)});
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
    const auto lines = fileLines(*bytes);
    const auto range = findSection(lines, cp1250::lowerCase(cp1250::fromUtf8(section)));
    if (!range)
        return std::string(defaultValue);
    const auto index = findKey(lines, *range, cp1250::lowerCase(cp1250::fromUtf8(trimmed(key))));
    if (!index)
        return std::string(defaultValue);
    const std::string_view line = lines[*index].text;
    return cp1250::toUtf8(unquote(trimmed(line.substr(line.find('=') + 1))));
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
    std::vector<Line> lines;
    if (std::filesystem::exists(path_)) {
        const auto bytes = readBytes(path_);
        if (!bytes)
            throw IniWriteError(path_);
        lines = fileLines(*bytes);
    }
    for (const IniEntry& entry : entries)
        setValue(lines, entry);

    std::string bytes;
    for (const auto& line : lines)
        bytes += line.text + line.ending;
    if (!replaceFileAtomically(path_, bytes))
        throw IniWriteError(path_);
}

} // namespace fotozam
