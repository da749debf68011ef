#include "transmission/ServerNames.h"

#include "common/Cp1250.h"
#include "common/Latin.h"
#include "common/Text.h"
#include "order/PhotoConversion.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace fotozam::transmission {
namespace {

constexpr std::size_t kNazwaLength = 40;
constexpr std::size_t kDirectoryLength = 200;

// How long a name may be, and how a longer one is shortened: a file name in its base, so it keeps
// its "_N" and extension; a directory name (no extension) at its front, as the folder's own name
// is at its end.
struct NameRule {
    std::size_t maxCharacters;
    bool directory;
};
constexpr NameRule kNazwaRule{kNazwaLength, false};
constexpr NameRule kDirectoryRule{kDirectoryLength, true};
constexpr NameRule kFileNameRule{SIZE_MAX, false};

// What the server compares: server forms, letter case folded (one character for one).
std::string serverKey(std::string_view name)
{
    return cp1250::lowerCaseText(serverForm(name));
}

struct NameParts {
    std::string base;
    std::string tail;
};

NameParts partsOf(std::string_view name, NameRule rule)
{
    if (rule.directory)
        return {std::string(name), ""};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {"", std::string(name)};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

bool fits(std::string_view name, NameRule rule)
{
    return name.size() <= kServerNameBytes && characterCount(name) <= rule.maxCharacters;
}

// The name of parts cut to the rule: the base loses its end (a directory name its front) so that
// the tail stays whole; only a tail that alone does not fit is cut too.
std::string cutToRule(const NameParts& parts, NameRule rule)
{
    const std::size_t tailCharacters = characterCount(parts.tail);
    if (tailCharacters >= rule.maxCharacters || parts.tail.size() >= kServerNameBytes)
        return leftCharacters(parts.tail, rule.maxCharacters, kServerNameBytes);
    const std::size_t characters = rule.maxCharacters - tailCharacters, bytes = kServerNameBytes - parts.tail.size();
    return (rule.directory ? rightCharacters(parts.base, characters, bytes) : leftCharacters(parts.base, characters, bytes))
           + parts.tail;
}

std::string suffix(const NameParts& parts, int n)
{
    return "_" + std::to_string(n) + parts.tail;
}

bool fitsUncut(const NameParts& parts, int n, NameRule rule)
{
    return fits(parts.base + suffix(parts, n), rule);
}

std::string candidate(const NameParts& parts, int n, NameRule rule)
{
    return cutToRule({parts.base, suffix(parts, n)}, rule);
}

// A name as it can stand on a server before it is made distinct.
std::string fitted(std::string_view name, NameRule rule)
{
    return fits(name, rule) ? std::string(name) : cutToRule(partsOf(name, rule), rule);
}

// The names one server directory holds, counted by what the server compares, and for names being
// made unique the first number worth trying: every candidate below it is taken. Taken names never
// become free while names are made unique: a renamed name is still held by its later twin, or by a
// name that does not move (the description file), which is no candidate of anything.
// Names are held by their server keys (serverKey), worked out once by the caller.
class NameRegister {
public:
    void hold(const std::string& key) { ++held_[key]; }

    int holders(const std::string& key) const
    {
        const auto found = held_.find(key);
        return found == held_.end() ? 0 : found->second;
    }

    // A name no holder is the same as on the server, made of name by the "_N" rule.
    std::string makeUnique(std::string_view name, NameRule rule)
    {
        const NameParts parts = partsOf(name, rule);
        const std::string key = serverKey(parts.base) + '\0' + serverKey(parts.tail);
        int n = fitsUncut(parts, 1, rule) ? std::max(1, firstFree_[key]) : 1;
        while (holders(serverKey(candidate(parts, n, rule))) > 0)
            ++n;
        if (fitsUncut(parts, n, rule))
            firstFree_[key] = n;
        return candidate(parts, n, rule);
    }

    void rename(const std::string& fromKey, std::string_view to)
    {
        --held_[fromKey];
        hold(serverKey(to));
    }

private:
    std::unordered_map<std::string, int> held_;
    std::unordered_map<std::string, int> firstFree_;
};

// The server key of every record's Nazwa as it is sent (a phone photo's as a JPEG's), by row.
std::vector<std::string> nazwaKeys(const order::PhotoList& photos)
{
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(photos.recordCount()));
    for (int row = 0; row < photos.recordCount(); ++row)
        keys.push_back(serverKey(order::sentName(photos.record(row).Nazwa, photos.record(row).Plik)));
    return keys;
}

NameRegister registerOf(const std::vector<std::string>& keys)
{
    NameRegister names;
    for (const std::string& key : keys)
        names.hold(key);
    return names;
}

// Every name another holder of names is the same as on the server gets "_N" at its turn, so of a
// group of equal names the last keeps its name, unless a name that does not move holds it too.
void makeDistinct(std::vector<std::string*>& names, NameRegister& holders, NameRule rule)
{
    for (std::string* name : names) {
        const std::string key = serverKey(*name);
        if (holders.holders(key) > 1) {
            const std::string unique = holders.makeUnique(*name, rule);
            holders.rename(key, unique);
            *name = unique;
        }
    }
}

// C0 and C1 control characters (the code page's five unassigned bytes read as C1 controls).
bool isControl(std::string_view utf8Character)
{
    const auto first = static_cast<unsigned char>(utf8Character[0]);
    if (utf8Character.size() == 1)
        return first < 0x20 || first == 0x7F;
    return utf8Character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(utf8Character[1]) < 0xA0;
}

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

std::string serverForm(std::string_view original)
{
    static constexpr std::string_view kRefusedByWindows = "\\/:*?\"<>|";
    const std::string name = latinized(original);
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = cp1250::wellFormedLength(std::string_view(name).substr(at));
        const std::string_view character = std::string_view(name).substr(at, std::max<std::size_t>(length, 1));
        const std::optional<char> byte = cp1250::byteOf(character);
        const std::string text = byte ? cp1250::toUtf8(std::string(1, *byte)) : "";
        const bool usable = byte && !isControl(text) && kRefusedByWindows.find(*byte) == std::string_view::npos;
        out += usable ? text : "_";
        at += character.size();
    }
    return out;
}

bool sameOnServer(std::string_view a, std::string_view b)
{
    return serverKey(a) == serverKey(b);
}

std::string MakeUniqueName(const order::PhotoList& photos, std::string_view name)
{
    return registerOf(nazwaKeys(photos)).makeUnique(name, kNazwaRule);
}

void CheckNames(order::PhotoList& photos, Progress& progress)
{
    progress.resetBar(photos.recordCount());
    photos.disableControls();
    progress.status("Sprawdzanie poprawności nazw");

    const std::vector<std::string> keys = nazwaKeys(photos);
    std::unordered_map<std::string, int> looseAhead;
    for (int row = 0; row < photos.recordCount(); ++row)
        if (photos.record(row).Kat.empty())
            ++looseAhead[keys[static_cast<std::size_t>(row)]];

    const std::string descriptionKey = serverKey(kDescriptionFileName);
    NameRegister names = registerOf(keys);
    for (int row = 0; row < photos.recordCount(); ++row) {
        const order::PhotoRecord& record = photos.record(row);
        const std::string& key = keys[static_cast<std::size_t>(row)];
        if (record.Kat.empty()) {
            const bool laterTwin = --looseAhead[key] > 0;
            if (laterTwin || key == descriptionKey) {
                const std::string unique = names.makeUnique(order::sentName(record.Nazwa, record.Plik), kNazwaRule);
                photos.setRecNo(row + 1);
                photos.edit();
                photos.setNazwa(unique);
                photos.post();
                names.rename(key, unique);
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

std::vector<ServerPlace> serverPlaces(const order::PhotoList& photos, PathStyle style)
{
    std::vector<ServerPlace> places(static_cast<std::size_t>(photos.recordCount()));
    NameRegister orderDirectory;
    orderDirectory.hold(serverKey(kDescriptionFileName));

    // Each source folder once, in the order of its first photo, with the rows of its photos.
    struct Folder {
        std::string directory;
        std::vector<std::size_t> rows;
    };
    std::vector<Folder> folders;
    std::unordered_map<std::string, std::size_t> folderOfKat;
    for (std::size_t row = 0; row < places.size(); ++row) {
        const order::PhotoRecord& photo = photos.record(static_cast<int>(row));
        if (photo.Kat.empty()) {
            places[row].name = serverForm(order::sentName(photo.Nazwa, photo.Plik));
            orderDirectory.hold(serverKey(places[row].name));
            continue;
        }
        const auto [found, added] = folderOfKat.try_emplace(photo.Kat, folders.size());
        if (added) {
            folders.push_back({fitted(serverForm(folderDirectoryName(photo.Kat, style)), kDirectoryRule), {}});
            orderDirectory.hold(serverKey(folders.back().directory));
        }
        folders[found->second].rows.push_back(row);
    }

    std::vector<std::string*> directories;
    for (Folder& folder : folders)
        directories.push_back(&folder.directory);
    makeDistinct(directories, orderDirectory, kDirectoryRule);

    for (const Folder& folder : folders) {
        NameRegister directory;
        std::vector<std::string*> names;
        for (const std::size_t row : folder.rows) {
            const std::string& path = photos.record(static_cast<int>(row)).Plik;
            places[row] = {folder.directory, fitted(serverForm(order::sentName(fileNamePart(path, style), path)), kFileNameRule)};
            directory.hold(serverKey(places[row].name));
            names.push_back(&places[row].name);
        }
        makeDistinct(names, directory, kFileNameRule);
    }
    return places;
}

} // namespace fotozam::transmission
