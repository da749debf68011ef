#include "transmission/ServerNames.h"

#include "common/Cp1250.h"
#include "common/Text.h"

#include <algorithm>
#include <unordered_map>

namespace fotozam::transmission {
namespace {

constexpr std::size_t kNazwaLength = 40;
constexpr std::string_view kDescriptionName = "opis.txt";

struct NameParts {
    std::string base;
    std::string tail;
};

NameParts partsOf(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {"", std::string(name)};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string candidate(const NameParts& parts, int n)
{
    const std::string suffix = "_" + std::to_string(n) + parts.tail;
    const std::size_t suffixLength = characterCount(suffix);
    if (characterCount(parts.base) + suffixLength <= kNazwaLength)
        return parts.base + suffix;
    if (suffixLength >= kNazwaLength)
        return leftCharacters(suffix, kNazwaLength);
    return leftCharacters(parts.base, kNazwaLength - suffixLength) + suffix;
}

bool fitsUncut(const NameParts& parts, int n)
{
    return characterCount(parts.base) + characterCount("_" + std::to_string(n) + parts.tail) <= kNazwaLength;
}

// Every Nazwa of the list with how many records hold it, and for names being made unique the first
// number worth trying: every candidate below it is taken. Taken names never become free during one
// check: a renamed photo's old name is still held by its later twin, or is the description's name,
// which is no candidate of anything.
class NameRegister {
public:
    explicit NameRegister(const orderform::PhotoList& photos)
    {
        for (int row = 0; row < photos.recordCount(); ++row)
            ++held_[photos.record(row).Nazwa];
    }

    bool taken(const std::string& name) const
    {
        const auto found = held_.find(name);
        return found != held_.end() && found->second > 0;
    }

    std::string makeUnique(std::string_view name)
    {
        const NameParts parts = partsOf(name);
        const std::string key = parts.base + '\0' + parts.tail;
        int n = fitsUncut(parts, 1) ? std::max(1, firstFree_[key]) : 1;
        while (taken(candidate(parts, n)))
            ++n;
        if (fitsUncut(parts, n))
            firstFree_[key] = n;
        return candidate(parts, n);
    }

    void rename(const std::string& from, const std::string& to)
    {
        --held_[from];
        ++held_[to];
    }

private:
    std::unordered_map<std::string, int> held_;
    std::unordered_map<std::string, int> firstFree_;
};

std::string replaceEach(std::string text, std::string_view characters, char by)
{
    std::replace_if(text.begin(), text.end(), [&](char c) { return characters.find(c) != std::string_view::npos; }, by);
    return text;
}

} // namespace

std::string Transliterate(std::string_view text)
{
    static constexpr std::pair<unsigned char, char> kTable[] = {
        {0xB3, 'l'}, {0xA3, 'L'}, {0xF3, 'o'}, {0xD3, 'O'}, {0x9C, 's'}, {0x8C, 'S'},
        {0xF1, 'n'}, {0xD1, 'N'}, {0xBF, 'z'}, {0xAF, 'Z'}, {0x9F, 'z'}, {0x8F, 'Z'},
        {0xE6, 'c'}, {0xC6, 'C'}, {0xB9, 'a'}, {0xA5, 'A'}, {0xEA, 'e'}, {0xCA, 'E'},
    };
    // Character by character, so that characters outside the code page pass unchanged.
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view character = text.substr(at, cp1250::characterLength(text[at]));
        const std::string byte = cp1250::fromUtf8(character);
        const auto* row = std::find_if(std::begin(kTable), std::end(kTable), [&](const auto& entry) {
            return byte.size() == 1 && static_cast<unsigned char>(byte[0]) == entry.first;
        });
        if (row != std::end(kTable))
            out += row->second;
        else
            out.append(character);
        at += character.size();
    }
    return out;
}

std::string MakeUniqueName(const orderform::PhotoList& photos, std::string_view name)
{
    return NameRegister(photos).makeUnique(name);
}

void CheckNames(orderform::PhotoList& photos, Progress& progress)
{
    progress.resetBar(photos.recordCount());
    photos.disableControls();
    progress.status("Sprawdzanie poprawności nazw");

    std::unordered_map<std::string, int> looseAhead;
    for (int row = 0; row < photos.recordCount(); ++row)
        if (photos.record(row).Kat.empty())
            ++looseAhead[photos.record(row).Nazwa];

    NameRegister names(photos);
    for (int row = 0; row < photos.recordCount(); ++row) {
        const orderform::PhotoRecord& record = photos.record(row);
        if (record.Kat.empty()) {
            const std::string name = record.Nazwa;
            const bool laterTwin = --looseAhead[name] > 0;
            const bool description = cp1250::lowerCaseText(name) == kDescriptionName;
            if (laterTwin || description) {
                const std::string unique = names.makeUnique(name);
                photos.setRecNo(row + 1);
                photos.edit();
                photos.setNazwa(unique);
                photos.post();
                names.rename(name, unique);
            }
        }
        progress.stepBar();
    }
    photos.setRecNo(photos.recordCount());
    photos.enableControls();
}

std::string folderDirectoryName(std::string_view kat, PathStyle style)
{
    return replaceEach(std::string(kat), style == PathStyle::Windows ? "\\:" : "/:", '_');
}

} // namespace fotozam::transmission
