/*
 * Turns an order's journal into sectioned "key=value" text and back, and reads and writes that
 * text as a file. The anonymous helpers split the text into sections and read typed keys strictly,
 * so anything journalText would not write throws JournalError. OrderJournal's member functions
 * keep the underWay list ascending and without duplicates, which the parser also demands.
 * JournalWriter throttles whole-file rewrites under its mutex: it remembers when it last wrote and
 * whether a change is still waiting, so flush can write what changed delayed.
 */
#include "transmission/OrderJournal.h"

#include "common/AtomicFile.h"
#include "common/Cp1250.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "transmission/JpegCopies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fotozam::transmission {
namespace {

// parseJournal compares Wersja against this text exactly, so a journal with any other value is
// rejected before any other key is read.
constexpr const char* kVersion = "1";
constexpr const char* kOrderSection = "Zamowienie";

// What a message shows of a damaged journal's text: its start, escaped, so that neither a flood nor
// raw bytes reach the details.
std::string excerpt(std::string_view text)
{
    // Longer text is cut to its first 60 bytes before escaping and then gets an ellipsis: a
    // 100-byte line shows 60 bytes, a 40-byte one shows whole.
    constexpr std::size_t kMostShown = 60;
    const std::string shown = escapedText(text.substr(0, kMostShown));
    return text.size() > kMostShown ? shown + "…" : shown;
}

std::string unescaped(std::string_view value)
{
    // An unknown escape yields no text; the message carries only an escaped excerpt of the value.
    std::optional<std::string> text = unescapedText(value);
    if (!text)
        throw JournalError("A value holds an unknown escape: " + excerpt(value));
    return std::move(*text);
}

using Section = std::map<std::string, std::string, std::less<>>;

const std::string& required(const Section& section, std::string_view key)
{
    // The map's transparent comparator lets a string_view key be looked up directly; a missing key
    // always throws rather than reading as empty.
    const auto found = section.find(key);
    if (found == section.end())
        throw JournalError("A key is missing: " + excerpt(key));
    return found->second;
}

template <typename Number>
Number number(const Section& section, std::string_view key)
{
    const std::string& text = required(section, key);
    Number value{};
    // The whole text must be consumed: "12x" stops at 'x' and throws, empty text is
    // invalid_argument, and a value too large for Number is result_out_of_range, which also
    // throws.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw JournalError("Not a number: " + std::string(key) + "=" + excerpt(text));
    return value;
}

bool flag(const Section& section, std::string_view key)
{
    const std::string& text = required(section, key);
    // Only exactly "0" or "1" pass; "true", " 1" or "" throw.
    if (text != "0" && text != "1")
        throw JournalError("Neither 0 nor 1: " + std::string(key) + "=" + excerpt(text));
    return text == "1";
}

// A name that stays in the order's directory on any server and goes out on one command line.
std::string serverName(const Section& section, std::string_view key, bool mayBeEmpty)
{
    const std::string& name = required(section, key);
    // Rejects ".", "..", any slash, backslash, CR or LF; empty is allowed only with mayBeEmpty,
    // which parseJournal gives just to a photo's server directory.
    const bool leaves = name == "." || name == ".." || name.find_first_of("/\\\r\n") != std::string::npos;
    if (leaves || (name.empty() && !mayBeEmpty))
        throw JournalError("Not a name in the order's directory: " + std::string(key) + "=" + excerpt(name));
    return name;
}

// "0" for none, one number, or several joined by commas: a journal of one session reads as before.
std::string underWayText(const std::vector<int>& underWay)
{
    // {3, 7} gives "3,7"; {} gives "0"; {kDescriptionUnderWay} gives "-1".
    std::string text;
    for (const int photo : underWay) {
        if (!text.empty())
            text += ',';
        text += std::to_string(photo);
    }
    return text.empty() ? "0" : text;
}

std::vector<int> underWayOf(const std::string& text)
{
    // "0" is the encoding of an empty list, not photo 0.
    if (text == "0")
        return {};
    std::vector<int> photos;
    // Running while start <= size makes a trailing comma leave an empty field, which from_chars
    // rejects. "3,7": start 0 reads 3; start 2, no comma so the end is clamped to size, reads 7;
    // start 4 exceeds size and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        int photo = 0;
        const auto [end, error] = std::from_chars(text.data() + start, text.data() + comma, photo);
        // Numbers must strictly rise, so "7,3" and "3,3" throw; this keeps the sorted, unique
        // order markUnderWay keeps.
        if (error != std::errc() || end != text.data() + comma || (!photos.empty() && photo <= photos.back()))
            throw JournalError("Not the photos under way: WToku=" + excerpt(text));
        photos.push_back(photo);
        start = comma + 1;
    }
    // Being ascending, a -1 can only come first; alongside other photos, as in "-1,2", it is
    // rejected, since the description marker must stand alone.
    if (photos.size() > 1 && photos.front() == kDescriptionUnderWay)
        throw JournalError("Not the photos under way: WToku=" + excerpt(text));
    return photos;
}

std::map<std::string, Section, std::less<>> sectionsOf(std::string_view text)
{
    std::map<std::string, Section, std::less<>> sections;
    Section* current = nullptr;
    // Blank lines are skipped; a repeated heading reopens the same section and a repeated key
    // keeps its last value.
    for (const std::string_view line : splitLines(text)) {
        if (line.empty())
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // The pointer stays valid as more sections are added, because std::map insertion does
            // not move existing elements.
            current = &sections[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        const auto equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            throw JournalError("A line the journal does not hold: " + excerpt(line));
        (*current)[std::string(line.substr(0, equals))] = unescaped(line.substr(equals + 1));
    }
    return sections;
}

// Read both ways: fillText maps a PaperFill to its word, fitOf maps a word back.
constexpr std::pair<order::PaperFill, std::string_view> kFillWords[] = {
    {order::PaperFill::FillPaper, "wypelnij"}, {order::PaperFill::WholePhoto, "cale"}, {order::PaperFill::OwnFrame, "wlasny"}};

std::string fillText(order::PaperFill fill)
{
    return std::string(std::ranges::find(kFillWords, fill, &std::pair<order::PaperFill, std::string_view>::first)->second);
}

std::string shareText(double share)
{
    char text[32];
    // Without a format, to_chars writes the shortest text that reads back as the same double, so
    // fitOf recovers every bit.
    return std::string(text, std::to_chars(text, text + sizeof text, share).ptr);
}

// "centre across;centre down;size", each a share written to the last bit.
std::string frameText(const order::PhotoFit& fit)
{
    return shareText(fit.centreX) + ';' + shareText(fit.centreY) + ';' + shareText(fit.size);
}

// The fit a photo's section keeps; a journal written before fits were kept has none of its keys:
// the defaults, which its empty paper shape leaves unused.
order::PhotoFit fitOf(const Section& photo)
{
    // Each of Kadr, KadrPoprzek and Ramka is optional on its own; an absent key leaves that part
    // of the PhotoFit default.
    order::PhotoFit fit;
    if (photo.contains("Kadr")) {
        const std::string& word = required(photo, "Kadr");
        const auto known = std::ranges::find(kFillWords, word, &std::pair<order::PaperFill, std::string_view>::second);
        if (known == std::end(kFillWords))
            throw JournalError("Not a way to fill the paper: Kadr=" + excerpt(word));
        fit.fill = known->first;
    }
    if (photo.contains("KadrPoprzek"))
        fit.across = flag(photo, "KadrPoprzek");
    if (photo.contains("Ramka")) {
        const std::string& text = required(photo, "Ramka");
        double* const shares[] = {&fit.centreX, &fit.centreY, &fit.size};
        const char* at = text.data();
        const char* const end = text.data() + text.size();
        for (std::size_t i = 0; i < std::size(shares); ++i) {
            const auto [next, error] = std::from_chars(at, end, *shares[i]);
            const bool last = i + 1 == std::size(shares);
            // from_chars accepts "inf" and "nan", hence the isfinite check. In "0.5;0.5;1" the
            // first two shares must be followed by ';' and the last must end the text.
            if (error != std::errc() || !std::isfinite(*shares[i]) || (last ? next != end : next == end || *next != ';'))
                throw JournalError("Not a frame: Ramka=" + excerpt(text));
            at = next + (last ? 0 : 1);
        }
    }
    return fit;
}

} // namespace

bool unchangedSinceBegun(const JournalPhoto& photo)
{
    const std::optional<FileState> now = fileState(photo.path);
    // A file that is gone or unreadable gives no state and so counts as changed.
    return now && now->size == photo.size && now->modified == photo.modified;
}

bool OrderJournal::markUnderWay(int number)
{
    // lower_bound keeps underWay ascending: {2,5} with 3 becomes {2,3,5}, while marking 5 again
    // returns false and changes nothing.
    const auto at = std::ranges::lower_bound(underWay, number);
    if (at != underWay.end() && *at == number)
        return false;
    underWay.insert(at, number);
    return true;
}

void OrderJournal::markSent(int number)
{
    // Number 0 wraps to the largest size_t, so at throws out_of_range for it as for any number
    // past the last photo.
    JournalPhoto& photo = photos.at(static_cast<std::size_t>(number) - 1);
    photo.sent = true;
    // If the file cannot be examined now, the size and time recorded when the order began stay.
    if (const auto now = fileState(photo.path)) {
        photo.size = now->size;
        photo.modified = now->modified;
    }
    std::erase(underWay, number);
}

int OrderJournal::photosSent() const
{
    return static_cast<int>(std::count_if(photos.begin(), photos.end(), [](const JournalPhoto& photo) { return photo.sent; }));
}

// The order section comes first, then one Zdjecie section per photo numbered from 1; Papier is
// written only when set, so such a journal reads back with an empty paper shape.
std::string journalText(const OrderJournal& journal)
{
    std::ostringstream out;
    // Keys are written as they are; only values are escaped.
    const auto line = [&out](std::string_view key, std::string_view value) { out << key << '=' << escapedText(value) << '\n'; };
    out << '[' << kOrderSection << "]\n";
    line("Wersja", kVersion);
    line("Serwer", journal.host);
    line("Port", std::to_string(journal.port));
    line("Uzytkownik", journal.user);
    line("Tls", journal.tls ? "1" : "0");
    line("Katalog", journal.orderDirectory);
    line("Kopia", journal.stem);
    line("Imie", journal.firstName);
    line("Nazwisko", journal.surname);
    line("Mail", journal.email);
    line("OpisWyslany", journal.descriptionSent ? "1" : "0");
    line("MailWyslany", journal.mailSent ? "1" : "0");
    line("WToku", underWayText(journal.underWay));
    line("Zdjecia", std::to_string(journal.photos.size()));
    line("Opis", journal.description);
    if (!journal.paperShape.empty())
        line("Papier", journal.paperShape);
    for (std::size_t i = 0; i < journal.photos.size(); ++i) {
        const JournalPhoto& photo = journal.photos[i];
        out << "[Zdjecie" << i + 1 << "]\n";
        line("Plik", photo.path);
        line("Rozmiar", std::to_string(photo.size));
        line("Czas", std::to_string(photo.modified));
        line("KatalogSerwera", photo.directory);
        line("Nazwa", photo.name);
        line("Wyslane", photo.sent ? "1" : "0");
        line("Sztuk", std::to_string(photo.prints));
        line("Kadr", fillText(photo.fit.fill));
        line("KadrPoprzek", photo.fit.across ? "1" : "0");
        line("Ramka", frameText(photo.fit));
    }
    return out.str();
}

OrderJournal parseJournal(std::string_view text)
{
    const auto sections = sectionsOf(text);
    const auto order = sections.find(kOrderSection);
    if (order == sections.end())
        throw JournalError("No [Zamowienie] section");
    const Section& o = order->second;
    if (required(o, "Wersja") != kVersion)
        throw JournalError("A journal of another version: " + excerpt(required(o, "Wersja")));
    OrderJournal journal;
    journal.host = required(o, "Serwer");
    journal.port = number<int>(o, "Port");
    journal.user = required(o, "Uzytkownik");
    journal.tls = flag(o, "Tls");
    journal.orderDirectory = serverName(o, "Katalog", false);
    journal.stem = serverName(o, "Kopia", false);
    journal.firstName = required(o, "Imie");
    journal.surname = required(o, "Nazwisko");
    journal.email = required(o, "Mail");
    journal.descriptionSent = flag(o, "OpisWyslany");
    journal.mailSent = flag(o, "MailWyslany");
    journal.underWay = underWayOf(required(o, "WToku"));
    journal.description = required(o, "Opis");
    // Kept since photos are fitted to the paper: an order of before goes on as it began.
    if (o.contains("Papier"))
        journal.paperShape = required(o, "Papier");
    const auto count = number<std::size_t>(o, "Zdjecia");
    // The order section plus one per photo: 3 photos need exactly 4 sections, so any stray extra
    // section fails here even when every photo is present.
    if (count + 1 != sections.size())
        throw JournalError("The photos do not match their count " + std::to_string(count));
    // The lone description marker is exempt; otherwise every number must lie in 1..count.
    const bool describing = journal.underWay == std::vector<int>{kDescriptionUnderWay};
    for (const int photo : journal.underWay)
        if (!describing && (photo < 1 || photo > static_cast<int>(count)))
            throw JournalError("No photo " + std::to_string(photo) + " is under way");
    for (std::size_t i = 1; i <= count; ++i) {
        const auto photo = sections.find("Zdjecie" + std::to_string(i));
        // With the count matched, a missing Zdjecie i means a section of some other name stands in
        // its place.
        if (photo == sections.end())
            throw JournalError("Photo " + std::to_string(i) + " is missing");
        const Section& p = photo->second;
        journal.photos.push_back({.path = required(p, "Plik"),
                                  .size = number<std::uint64_t>(p, "Rozmiar"),
                                  .modified = number<std::int64_t>(p, "Czas"),
                                  .directory = serverName(p, "KatalogSerwera", true),
                                  .name = serverName(p, "Nazwa", false),
                                  .sent = flag(p, "Wyslane"),
                                  // Kept since a journal also tells whether the form still holds its order.
                                  .prints = p.contains("Sztuk") ? number<std::int32_t>(p, "Sztuk") : 0,
                                  .fit = fitOf(p)});
    }
    return journal;
}

void writeJournal(const std::string& path, const OrderJournal& journal)
{
    if (std::error_code failure; !replaceFileAtomically(path, journalText(journal), &failure))
        throw Error(writeFailureText(path, failure));
}

void JournalWriter::changed(const OrderJournal& journal)
{
    const std::lock_guard lock(mutex_);
    // The first change writes at once; later ones write only once interval has passed since the
    // last write. With 1000 ms, a change 400 ms after a write only sets waiting_.
    if (!written_ || std::chrono::steady_clock::now() - *written_ >= interval_)
        write(journal);
    else
        waiting_ = true;
}

void JournalWriter::writeNow(const OrderJournal& journal)
{
    const std::lock_guard lock(mutex_);
    write(journal);
}

void JournalWriter::flush(const OrderJournal& journal)
{
    const std::lock_guard lock(mutex_);
    // Writes only when a change was held back; otherwise the file already matches the last write.
    if (waiting_)
        write(journal);
}

void JournalWriter::write(const OrderJournal& journal)
{
    // Called with the mutex held; if writeJournal throws, written_ and waiting_ stay as they were,
    // so a held-back change still waits for flush.
    writeJournal(path_, journal);
    written_ = std::chrono::steady_clock::now();
    waiting_ = false;
}

std::optional<OrderJournal> readJournal(const std::string& path)
{
    std::ifstream file(pathOf(path), std::ios::binary);
    // A file that cannot be opened counts as no journal; a parse failure propagates as
    // JournalError.
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return parseJournal(text.str());
}

void setJournalAside(const std::string& path)
{
    std::error_code ignored;
    // A failed rename is ignored, and the JPEG copies in the journal's folder are removed either
    // way.
    std::filesystem::rename(pathOf(path), pathOf(path + ".uszkodzony"), ignored);
    // Its photos' copies serve no order now.
    removeJpegCopies(folderPart(path));
}

void removeJournal(const std::string& path)
{
    std::error_code ignored;
    // A missing file or failed removal is ignored.
    std::filesystem::remove(pathOf(path), ignored);
}

} // namespace fotozam::transmission
