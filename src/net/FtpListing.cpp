/*
 * Turns the text of a directory listing into entries keyed by name, and answers per name whether a
 * file is there and how big it is. The constructor splits the text into lines, strips a trailing
 * CR, skips blank and "total" lines, and hands each line either to the MLSD fact reader or, for
 * LIST, to the Unix reader with the MS-DOS reader as fallback. Any line that neither reader
 * accepts clears whole_. held() later uses that flag to report a missing name as not known rather
 * than absent. A later line with the same name replaces an earlier one.
 */
#include "net/FtpListing.h"


#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace fotozam::net {
namespace {

// An empty word gives false, so a gap never passes as a number.
bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The whole text must be a decimal number that fits in 64 bits: "12a", "-1" or an overflowing
// value gives none.
std::optional<std::uint64_t> numberOf(std::string_view text)
{
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The comparison is done on the lowered token, so "Dec", "dec" and "DEC" all match.
bool isMonth(std::string_view token)
{
    static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
    return std::find(kMonths.begin(), kMonths.end(), lowered(token)) != kMonths.end();
}

// The words of line with where each begins, so that a name keeps its own spaces.
struct Word {
    std::string_view text;
    std::size_t start;
};

// Stops after most words, so everything past them (the name) is never split. Runs of spaces are
// skipped. With "a  b c" and most 2 this gives "a" at 0 and "b" at 3.
std::vector<Word> wordsOf(std::string_view line, std::size_t most)
{
    std::vector<Word> words;
    std::size_t at = 0;
    while (words.size() < most) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            break;
        // For the last word find gives npos, and min clamps it to the line's end.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back({line.substr(at, end - at), at});
        at = end;
    }
    return words;
}

// After the time or year of a Unix line: the single space, then the name as it stands.
std::string_view nameAfter(std::string_view line, const Word& last)
{
    // Exactly one space is skipped, so a name that begins with spaces keeps all but the first. A
    // line that ends at the time gives an empty name.
    const std::size_t end = last.start + last.text.size();
    return end + 1 < line.size() ? line.substr(end + 1) : std::string_view();
}

std::optional<ListedEntry> parseUnixLine(std::string_view line)
{
    // permissions, links, owner, [group], size, month, day, time or year, then the name.
    const std::vector<Word> words = wordsOf(line, 9);
    // Eight words is the shortest form (no group: permissions, links, owner, size, month, day,
    // time, name), and the permission word must be ten characters long and start with a known type
    // letter.
    if (words.size() < 8 || words[0].text.size() < 10 || std::string_view("-dlcbps").find(words[0].text[0]) == std::string_view::npos)
        return std::nullopt;
    // The size column shifts by one when the group is missing, so the month is searched from word
    // 3 on. It sits at word 4 without a group and at word 5 with one, and it must have a number
    // before it (the size) and after it (the day).
    for (std::size_t month = 3; month + 2 < words.size(); ++month) {
        if (!isMonth(words[month].text) || !allDigits(words[month - 1].text) || !allDigits(words[month + 1].text))
            continue;
        const std::string_view when = words[month + 2].text;
        // The last column is either a year (all digits) or a time such as "09:01" (at least four
        // characters, holding a colon).
        if (!allDigits(when) && !(when.size() >= 4 && when.find(':') != std::string_view::npos))
            continue;
        const std::string_view name = nameAfter(line, words[month + 2]);
        if (name.empty())
            return std::nullopt;
        ListedEntry entry{std::string(name), words[0].text[0] == '-', numberOf(words[month - 1].text)};
        // A symbolic link's line names its target after " -> ". Only the link's own name is kept;
        // without the arrow the name stays whole.
        if (words[0].text[0] == 'l')
            entry.name = entry.name.substr(0, entry.name.find(" -> "));
        if (!entry.file)
            entry.size.reset();
        return entry;
    }
    return std::nullopt;
}

std::optional<ListedEntry> parseDosLine(std::string_view line)
{
    // date, time, "<DIR>" or size, then the name.
    const std::vector<Word> words = wordsOf(line, 3);
    // The date word must be at least eight characters with '-' third, as in "12-14-26", and the
    // time word must hold a colon.
    if (words.size() < 3 || words[0].text.size() < 8 || words[0].text[2] != '-' || words[1].text.find(':') == std::string_view::npos)
        return std::nullopt;
    const std::size_t after = words[2].start + words[2].text.size();
    // Column padding after the size is skipped, while spaces inside the name stay.
    const std::size_t nameStart = line.find_first_not_of(' ', after);
    if (nameStart == std::string_view::npos)
        return std::nullopt;
    const std::string name(line.substr(nameStart));
    if (words[2].text == "<DIR>")
        return ListedEntry{name, false, std::nullopt};
    // A third word that is neither "<DIR>" nor a whole number rejects the line.
    const auto size = numberOf(words[2].text);
    if (!size)
        return std::nullopt;
    return ListedEntry{name, true, size};
}

} // namespace

std::optional<ListedEntry> parseMlsdLine(std::string_view line)
{
    // The facts stand before the first space and the name after it, so a name holding spaces is
    // kept whole. A line whose only space is its last character gives none.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space + 1 >= line.size())
        return std::nullopt;
    ListedEntry entry{std::string(line.substr(space + 1)), false, std::nullopt};
    bool typed = false;
    // Facts are split at ';'. A trailing ';' empties the rest and ends the loop, and a fact
    // without '=' is skipped.
    for (std::string_view facts = line.substr(0, space); !facts.empty();) {
        const std::size_t end = std::min(facts.find(';'), facts.size());
        const std::string_view fact = facts.substr(0, end);
        facts.remove_prefix(std::min(end + 1, facts.size()));
        const std::size_t equals = fact.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string name = lowered(fact.substr(0, equals));
        const std::string_view value = fact.substr(equals + 1);
        if (name == "type") {
            typed = true;
            // Only a type of "file", in any letter case, is a file; "dir", "cdir" and the like are
            // not.
            entry.file = lowered(value) == "file";
        } else if (name == "size") {
            entry.size = numberOf(value);
        }
    }
    // A line without a type fact counts as unreadable, so the listing stops being whole.
    if (!typed)
        return std::nullopt;
    if (!entry.file)
        entry.size.reset();
    return entry;
}

std::optional<ListedEntry> parseListLine(std::string_view line)
{
    if (auto entry = parseUnixLine(line))
        return entry;
    return parseDosLine(line);
}

DirectoryListing::DirectoryListing(std::string_view text, Format format)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The "total" check ignores letter case and applies only to LIST text, where "total 12"
        // opens a Unix listing.
        if (line.empty() || (format == Format::List && lowered(line).starts_with("total ")))
            continue;
        const auto entry = format == Format::Mlsd ? parseMlsdLine(line) : parseListLine(line);
        if (!entry) {
            whole_ = false;
            continue;
        }
        entries_[entry->name] = *entry;
    }
}

DirectoryListing::Held DirectoryListing::held(const std::string& name) const
{
    const auto found = entries_.find(name);
    // A name that no line gave is absent only if every line was read.
    if (found == entries_.end())
        return {whole_ ? Presence::Absent : Presence::NotKnown, 0};
    // A directory, or a file without a size, under this name gives not known rather than absent or
    // present.
    if (!found->second.file || !found->second.size)
        return {Presence::NotKnown, 0};
    return {Presence::Present, *found->second.size};
}

} // namespace fotozam::net
