/*
 * Tests PhotoList, a list of photo records with a cursor, an edit state (Browse, Edit, Insert),
 * event callbacks and an observer for a grid. Records are built with append, field setters and
 * post. The tests then move the cursor with setRecNo, first/next, locate and remove, and check
 * recNo, state, quantitySum and the events raised. recNo counts from 1 and is 0 on an empty list,
 * while observer rows count from 0.
 */
#include "order/PhotoList.h"

#include "common/Error.h"

#include <gtest/gtest.h>

namespace fotozam::order {
namespace {

// A list of loose photos a.jpg, b.jpg, … with the given quantities; the cursor on the last.
PhotoList listOf(std::initializer_list<int> quantities)
{
    PhotoList list;
    // Names run a, b, c… one letter per quantity given.
    char name = 'a';
    for (const int quantity : quantities) {
        list.append();
        list.setPlik(std::string("/f/") + name + ".jpg");
        list.setNazwa(std::string(1, name++) + ".jpg");
        list.setIlosc(quantity);
        list.post();
    }
    return list;
}

TEST(PhotoList, AppendPostsAtTheEndAndRaisesItsEvents)
{
    PhotoList list = listOf({1, 2});
    std::vector<std::string> events;
    // AfterInsert fires at append, before any field is set. AfterPost fires once the record is
    // stored, so the count it logs is already 3.
    list.AfterInsert = [&] { events.push_back("insert"); };
    list.AfterPost = [&] { events.push_back("post " + std::to_string(list.recordCount())); };
    // The cursor is moved to record 1 to show that append still adds at the end.
    list.setRecNo(1);

    list.append();
    EXPECT_EQ(list.state(), PhotoList::State::Insert);
    list.setPlik("/f/c.jpg");
    list.setIlosc(4);
    list.post();

    EXPECT_EQ(events, (std::vector<std::string>{"insert", "post 3"}));
    EXPECT_EQ(list.recNo(), 3);
    EXPECT_EQ(list.current().Plik, "/f/c.jpg");
    // The quantities sum to 1 + 2 + 4 = 7.
    EXPECT_EQ(list.quantitySum(), 7);
}

TEST(PhotoList, ACancelledInsertLeavesNothingAndTheCursorWhereItWas)
{
    PhotoList list = listOf({1, 2, 3});
    list.setRecNo(2);
    // Cancelling from inside AfterInsert must undo the append and bring the cursor back to record
    // 2.
    list.AfterInsert = [&] { list.cancel(); };
    list.append();
    EXPECT_EQ(list.state(), PhotoList::State::Browse);
    EXPECT_EQ(list.recordCount(), 3);
    EXPECT_EQ(list.recNo(), 2);
}

// Regression: a cut path named no file (a long path could not be sent) and let one photo or folder
// in twice; a name cut to 40 characters lost its extension.
TEST(PhotoList, PathsStayWholeAndALongNameKeepsItsExtension)
{
    PhotoList list;
    list.append();
    // The folder is 252 characters long, so the file's path passes 550 characters and must still
    // be kept whole.
    const std::string longFolder = "/" + std::string(250, 'k') + "/";
    list.setPlik(longFolder + std::string(300, 'p') + ".jpg");
    list.setNazwa("bardzo_długa_nazwa_zdjęcia_z_wakacji_nad_morzem.jpg");
    list.setKat(longFolder);
    list.post();
    EXPECT_EQ(list.current().Plik, longFolder + std::string(300, 'p') + ".jpg");
    // The name is cut to 40 characters with ".jpg" kept: a 36-character stem plus 4. This counts
    // characters, not bytes, since ł and ę take two bytes each in UTF-8.
    EXPECT_EQ(list.current().Nazwa, "bardzo_długa_nazwa_zdjęcia_z_wakacji.jpg");
    EXPECT_EQ(list.current().Kat, longFolder);
    EXPECT_TRUE(list.locate("Kat", longFolder)) << "a folder added again is found";
    EXPECT_EQ(list.current().text(PhotoField::Ilosc), "") << "no value reads as the empty text";
    EXPECT_EQ(list.quantitySum(), 0) << "and counts 0";
}

TEST(PhotoList, LocateTestsTheCurrentRecordFirstAndRestoresTheCursorOnAMiss)
{
    PhotoList list = listOf({1, 1, 1});
    list.setRecNo(3);
    list.edit();
    list.setNazwa("a.jpg");
    list.post();  // records 1 and 3 are both named a.jpg

    // Field names match without letter case: NAZWA, nazwa and Nazwa name the same field.
    EXPECT_TRUE(list.locate("NAZWA", "a.jpg"));
    EXPECT_EQ(list.recNo(), 3) << "the current record matches first";
    list.setRecNo(2);
    EXPECT_TRUE(list.locate("nazwa", "a.jpg"));
    EXPECT_EQ(list.recNo(), 1) << "then the search starts from the first";
    list.setRecNo(2);
    EXPECT_FALSE(list.locate("Plik", "/f/z.jpg"));
    EXPECT_EQ(list.recNo(), 2);
    EXPECT_FALSE(list.locate("Plik", "/F/A.JPG")) << "values compare with letter case";
    EXPECT_FALSE(list.locate("kat", "/f/")) << "loose photos have no folder";
    EXPECT_TRUE(list.locate("kat", ""));
    // A field name the list does not have throws Error instead of returning false.
    EXPECT_THROW(list.locate("rozmiar", "x"), Error);
    // An empty list finds nothing, even for an empty value.
    EXPECT_FALSE(PhotoList().locate("Plik", ""));
}

TEST(PhotoList, LocateStoresAModifiedPendingRecordAndDiscardsAnUnmodifiedOne)
{
    PhotoList list = listOf({1});
    int posts = 0;
    list.AfterPost = [&] { ++posts; };

    // locate first ends a pending record. An untouched new one is dropped, a filled one is posted,
    // and an edited one is stored, as record 1 then shows with 9.
    list.append();
    list.locate("Plik", "/f/a.jpg");
    EXPECT_EQ(list.recordCount(), 1) << "an untouched new record is discarded";
    EXPECT_EQ(posts, 0);

    list.append();
    list.setPlik("/f/new.jpg");
    EXPECT_TRUE(list.locate("Plik", "/f/new.jpg"));
    EXPECT_EQ(list.recordCount(), 2) << "a filled new record is stored, then found";
    EXPECT_EQ(posts, 1);

    list.edit();
    list.setIlosc(9);
    list.locate("Plik", "/f/a.jpg");
    EXPECT_EQ(list.record(1).Ilosc, 9);
    EXPECT_EQ(list.state(), PhotoList::State::Browse);
}

TEST(PhotoList, RemoveLeavesTheCursorOnTheFollowingRecordOrTheNewLast)
{
    PhotoList list = listOf({1, 2, 3});
    int removals = 0;
    list.AfterDelete = [&] { ++removals; };
    list.setRecNo(2);
    // Removing record 2 (b) moves the cursor to the following c, and the sum becomes 1 + 3 = 4.
    // Removing c, now the last, moves the cursor to the new last, a.
    list.remove();
    EXPECT_EQ(list.current().Plik, "/f/c.jpg");
    EXPECT_EQ(list.quantitySum(), 4);
    list.remove();
    EXPECT_EQ(list.current().Plik, "/f/a.jpg");

    list.edit();
    list.setIlosc(50);
    list.remove();
    EXPECT_EQ(list.recordCount(), 0) << "a record being edited goes as well";
    EXPECT_EQ(list.recNo(), 0);
    EXPECT_EQ(list.quantitySum(), 0);
    EXPECT_EQ(removals, 3);
    // Removing from an empty list throws Error.
    EXPECT_THROW(list.remove(), Error);
}

TEST(PhotoList, WalksFromFirstToEof)
{
    PhotoList list = listOf({1, 2, 3});
    std::string walked;
    for (list.first(); !list.eof(); list.next())
        walked += list.current().Nazwa.front();
    EXPECT_EQ(walked, "abc");
    // next past the last record sets eof but leaves the cursor on record 3.
    EXPECT_EQ(list.recNo(), 3);
    PhotoList empty;
    empty.first();
    EXPECT_TRUE(empty.eof());
}

TEST(PhotoList, ReadsQuantitiesAsWholeNonNegativeNumbers)
{
    // Accepted: an optional sign, leading zeros and anything up to the int32 maximum. An empty
    // text gives no value.
    const std::pair<std::string, std::optional<std::int32_t>> valid[] = {
        {"3", 3}, {"0", 0}, {"+7", 7}, {"-0", 0}, {"007", 7}, {"2147483647", 2147483647}, {"", std::nullopt},
    };
    for (const auto& [text, quantity] : valid)
        EXPECT_EQ(parseQuantity(text), quantity) << text;

    // These are malformed, or one past the int32 maximum in the case of 2147483648. Each one
    // throws with a message naming the text and the field Ilosc.
    for (const char* text : {"-", "+", "2147483648", "1-2", "+-1", "--1", "3+"}) {
        try {
            parseQuantity(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value for field 'Ilosc'");
        }
    }
    // A well-formed negative number gets its own message. The catch checks that message and then
    // rethrows, so EXPECT_THROW still sees Error.
    for (const char* text : {"-3", "-2147483648"})
        EXPECT_THROW(
            try { parseQuantity(text); } catch (const Error& error) {
                EXPECT_STREQ(error.what(), "Ilość odbitek nie może być ujemna.");
                throw;
            },
            Error);
}

TEST(PhotoList, ARefusedQuantityLeavesTheRecordInEditStateUnchanged)
{
    PhotoList list = listOf({2});
    list.edit();
    // A refused text must leave both the value and the Edit state as they were, so the post below
    // keeps 2.
    EXPECT_THROW(list.setQuantityText("-"), Error);
    EXPECT_EQ(list.state(), PhotoList::State::Edit);
    list.post();
    EXPECT_EQ(list.current().Ilosc, 2);
    // After post the list is back in Browse, where any set throws.
    EXPECT_THROW(list.setQuantityText("5"), Error) << "no field is set outside edit and insert";
}

// Logs only the notifications that carry rows.
class RecordingObserver : public PhotoListObserver {
public:
    void recordAboutToBeAppended(int row) override { log.push_back("append " + std::to_string(row)); }
    void recordAppended() override {}
    void recordAboutToBeRemoved(int row) override { log.push_back("remove " + std::to_string(row)); }
    void recordRemoved() override {}
    void recordsChanged(int first, int last) override
    {
        log.push_back("changed " + std::to_string(first) + "-" + std::to_string(last));
    }
    void currentChanged(int row) override { log.push_back("current " + std::to_string(row)); }
    std::vector<std::string> log;
};

TEST(PhotoList, WhileControlsAreDisabledTheGridSeesOnlyTheEndState)
{
    PhotoList list = listOf({1, 1, 1});
    RecordingObserver observer;
    list.setObserver(&observer);
    // While controls are disabled, nothing reaches the observer. enableControls then reports one
    // change over rows 0-2 and the final current row 1, which is record 2 counted from 0.
    list.disableControls();
    for (list.first(); !list.eof(); list.next()) {
        list.edit();
        list.setNazwa("x.jpg");
        list.post();
    }
    list.setRecNo(2);
    EXPECT_TRUE(observer.log.empty());
    list.enableControls();
    EXPECT_EQ(observer.log, (std::vector<std::string>{"changed 0-2", "current 1"}));

    observer.log.clear();
    // Removing record 2 is reported as row 1. The following record then becomes current at the
    // same row.
    list.remove();
    EXPECT_EQ(observer.log, (std::vector<std::string>{"remove 1", "current 1"}));
}

} // namespace
} // namespace fotozam::order
