/*
 * Tests the journal kept beside an order while it is sent. journalText and parseJournal turn it
 * into text and back, writeJournal and readJournal put it in a file, and JournalWriter limits how
 * often changes reach that file. Every field must come back exactly, journals lacking newer keys
 * must still load, and broken text must be refused. Each refusal is a JournalError whose message
 * stays short and valid UTF-8.
 */
#include "transmission/OrderJournal.h"

#include "common/Cp1250.h"
#include "common/Paths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace fotozam::transmission {
namespace {

// Fields chosen to be hard to store: a path with invalid UTF-8 bytes and a line break, an emoji
// with the bracket and equals signs, backslashes and CRLF in the description, and a negative
// modification time. Frame shares such as 0.1 + 0.2 only compare equal if written with every
// digit.
OrderJournal example()
{
    OrderJournal journal;
    journal.host = "ftp.fotolab.example";
    journal.port = 2121;
    journal.user = "scjsxrr";
    journal.tls = true;
    journal.orderDirectory = "2026_12_09_09_05_07_Jan_Kowalski";
    journal.stem = "2026_12_09_09_05_07";
    journal.description = "Data: 2026_12_09\r\nAdres: ul. Długa 1\r\nback\\slash \\n not a break\r\n";
    journal.firstName = "Jan";
    journal.surname = "Kowalski=Nowak";
    journal.email = "jan@example.pl";
    journal.descriptionSent = false;
    journal.mailSent = false;
    journal.underWay = {2, 3};
    journal.photos = {
        {"/home/jan/Zdjęcia/a.jpg", 5018660, 1765270000123456789, "", "a.jpg", true, 3},
        {"/home/jan/bad\xFF\xFE name\nwith a line.jpg", 12, -5, "_home_jan_Foto_", "b\xC3\xA9.jpg", false},
        {"/home/jan/😀 [x]=y.jpg", 0, 0, "_home_jan_Foto_", "_ _x_=y.jpg", false},
    };
    journal.paperShape = "10,2x15,2";
    journal.photos[1].fit = {order::PaperFill::OwnFrame, false, 0.1 + 0.2, 1.0 / 3, 0.7071067811865476};
    journal.photos[2].fit = {order::PaperFill::WholePhoto, true};
    return journal;
}

TEST(OrderJournal, EveryPathAndTextComesBackByteForByte)
{
    const OrderJournal journal = example();
    const std::string text = journalText(journal);
    EXPECT_EQ(parseJournal(text), journal);
    // Line breaks inside values are written as escapes, so no carriage return reaches the text.
    EXPECT_EQ(text.find('\r'), std::string::npos) << "one line a value";
    EXPECT_NE(text.find("Plik=/home/jan/Zdjęcia/a.jpg\n"), std::string::npos) << "UTF-8 stays readable";
    EXPECT_NE(text.find("bad\\xFF\\xFE name\\nwith"), std::string::npos);
    EXPECT_NE(text.find("WToku=2,3\n"), std::string::npos) << "a photo of each session";
    // An empty list is written as 0 and the description under way as -1; photos are numbered from
    // 1.
    for (const auto& [underWay, line] : {std::pair{std::vector<int>{}, "WToku=0\n"}, {{kDescriptionUnderWay}, "WToku=-1\n"}, {{3}, "WToku=3\n"}}) {
        OrderJournal one = journal;
        one.underWay = underWay;
        EXPECT_NE(journalText(one).find(line), std::string::npos) << line;
        EXPECT_EQ(parseJournal(journalText(one)).underWay, underWay) << line;
    }
    // photosSent counts the sent flags, and only the first photo has one.
    EXPECT_EQ(journal.photosSent(), 1);
    std::string older = text;
    // Deleting every Sztuk= line with its break leaves a journal without print counts. Each search
    // starts again from the beginning because erase shifts the text.
    for (auto at = older.find("Sztuk="); at != std::string::npos; at = older.find("Sztuk="))
        older.erase(at, older.find('\n', at) + 1 - at);
    EXPECT_EQ(parseJournal(older).photos[0].prints, 0) << "a journal from before the prints were kept";
    // Searching from the break before the key matches only a key at a line's start. The erase
    // begins after that break and takes the line together with its own break.
    for (const std::string key : {"Papier=", "Kadr=", "KadrPoprzek=", "Ramka="})
        for (auto at = older.find("\n" + key); at != std::string::npos; at = older.find("\n" + key))
            older.erase(at + 1, older.find('\n', at + 1) - at);
    const OrderJournal before = parseJournal(older);
    EXPECT_EQ(before.paperShape, "") << "an order begun before photos were fitted goes on as it began";
    EXPECT_EQ(before.photos[1].fit, order::PhotoFit{});

    test::TempFolder folder;
    const std::string path = folder.file(".wysylka.ini");
    // A missing journal file reads as nullopt, not as an error.
    EXPECT_EQ(readJournal(path), std::nullopt);
    writeJournal(path, journal);
    EXPECT_EQ(readJournal(path), journal);
    // Windows keeps who may read a file in its folder's access list, not in mode bits.
    if (kHostPathStyle == PathStyle::Posix) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << "the customer's data, for the owner only";
    }
}

// The journal costs the order nothing: changes are written at most once an interval, and at once
// where a later run must find them.
TEST(OrderJournal, TheWriterWritesChangesAtItsPaceAndAtOnceWhenAsked)
{
    test::TempFolder folder;
    const std::string path = folder.file(".wysylka.ini");
    // With an interval of one hour, only the first change, flush and writeNow reach the file
    // within this test.
    JournalWriter writer(path, std::chrono::hours(1));
    OrderJournal journal = example();
    writer.changed(journal);
    EXPECT_EQ(readJournal(path), journal) << "the first change";
    journal.markSent(2);
    writer.changed(journal);
    // markSent(2) raised the count to 2, but the change fell within the interval, so the file
    // still shows 1.
    EXPECT_EQ(readJournal(path)->photosSent(), 1) << "not within the interval";
    writer.flush(journal);
    EXPECT_EQ(readJournal(path), journal) << "flushed";
    // Deleting the file shows whether the next flush writes: with nothing pending, it makes no new
    // file.
    std::filesystem::remove(pathOf(path));
    writer.flush(journal);
    EXPECT_FALSE(std::filesystem::exists(pathOf(path))) << "nothing waited";
    journal.mailSent = true;
    writer.writeNow(journal);
    EXPECT_EQ(readJournal(path), journal);
}

TEST(OrderJournal, AJournalThatCannotBeTrustedIsRefused)
{
    const std::string good = journalText(example());
    // Each case alters the valid text in one place only, so a refusal comes from that change
    // alone.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another program's", "[Dane]\nHost=x\n"},
        {"another version", replaced("Wersja=1", "Wersja=2")},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a photo missing", replaced("[Zdjecie3]", "[Inne]")},
        {"a count too high", replaced("Zdjecia=3", "Zdjecia=4")},
        {"a size not a number", replaced("Rozmiar=12", "Rozmiar=12x")},
        {"a negative size", replaced("Rozmiar=12", "Rozmiar=-12")},
        {"a flag not 0 or 1", replaced("Wyslane=1", "Wyslane=tak")},
        {"an order directory that climbs", replaced("Katalog=2026_12_09_09_05_07_Jan_Kowalski", "Katalog=..")},
        {"a photo name that leaves", replaced("Nazwa=a.jpg", "Nazwa=../../etc/passwd")},
        {"a folder directory with a delimiter", replaced("KatalogSerwera=_home_jan_Foto_", "KatalogSerwera=a\\\\b")},
        {"a name with a line break", replaced("Nazwa=a.jpg", "Nazwa=a\\r\\nDELE x")},
        {"an empty photo name", replaced("Nazwa=a.jpg", "Nazwa=")},
        {"an unknown escape", replaced("Imie=Jan", "Imie=J\\an")},
        {"a half escape", replaced("Imie=Jan", "Imie=Jan\\x4")},
        {"a photo under way that is none", replaced("WToku=2,3", "WToku=2,9")},
        {"photos under way twice", replaced("WToku=2,3", "WToku=2,2")},
        {"no photos under way", replaced("WToku=2,3", "WToku=")},
        {"the description beside a photo", replaced("WToku=2,3", "WToku=-1,2")},
        {"under way, not a list", replaced("WToku=2,3", "WToku=2,,3")},
        {"a line outside a section", "Wersja=1\n" + good},
        {"an unknown fill", replaced("Kadr=wlasny", "Kadr=inny")},
        {"a frame of two shares", replaced("Ramka=0.30000000000000004;", "Ramka=0.3;0.5\nX=")},
        {"a frame of no number", replaced("Ramka=0.30000000000000004;", "Ramka=nan;")},
        {"a frame with more after it", replaced("Ramka=0.30000000000000004;0.3333333333333333;0.7071067811865476",
                                                "Ramka=0.3;0.3;0.7;1")},
    };
    for (const auto& [what, text] : cases)
        EXPECT_THROW(parseJournal(text), JournalError) << what;
}

// Regression: a journal of random bytes showed them raw, all of them, in the message's details.
TEST(OrderJournal, ARefusalShowsAShortEscapedExcerpt)
{
    // Because 131 is odd, the byte values run through all of 0 to 255 in every 256 steps. The line
    // feed is changed to x, so the noise is one long line.
    std::string noise;
    for (int i = 0; i < 20000; ++i)
        noise += static_cast<char>((i * 131 + 7) % 256 == '\n' ? 'x' : (i * 131 + 7) % 256);
    // Noise alone, noise after a section header and noise after a whole valid journal each reach
    // the parser at a different stage.
    for (const std::string& text : {noise, "[Zamowienie]\n" + noise, journalText(example()) + noise}) {
        try {
            parseJournal(text);
            ADD_FAILURE() << "taken";
        } catch (const JournalError& error) {
            const std::string message = error.what();
            EXPECT_LE(message.size(), 400u);
            EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char c) { return c != '\0' && c != '\r'; })) << message;
            std::size_t at = 0;
            // The loop steps over one well-formed sequence at a time and stops where
            // wellFormedLength gives 0. Reaching the end therefore means every byte of the message
            // belongs to valid UTF-8.
            while (at < message.size() && cp1250::wellFormedLength(std::string_view(message).substr(at)) > 0)
                at += cp1250::wellFormedLength(std::string_view(message).substr(at));
            EXPECT_EQ(at, message.size()) << "UTF-8 throughout: " << message;
        }
    }
}

} // namespace
} // namespace fotozam::transmission
