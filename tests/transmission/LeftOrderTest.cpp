/*
 * Tests what happens to an order whose sending stopped part way. It checks whether the form now on
 * screen differs from the journal's order, the question put before finishing that order, and how a
 * declined order is set aside. Every test starts from the journal built by leftOrder, in which one
 * photo of two has been sent.
 */
#include "transmission/LeftOrder.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::transmission {
namespace {

// Journal of a half-sent order: a.jpg is sent with 2 prints and b.jpg is unsent with 1 print, so
// one of two photos is sent.
OrderJournal leftOrder()
{
    OrderJournal journal;
    journal.orderDirectory = "2026_12_09_09_05_07_Jan_Kowalski";
    journal.stem = "2026_12_09_09_05_07";
    journal.photos = {{.path = "/home/jan/a.jpg", .size = 4, .modified = 0, .directory = "", .name = "a.jpg", .sent = true, .prints = 2},
                      {.path = "/home/jan/b.jpg", .size = 4, .modified = 0, .directory = "", .name = "b.jpg", .sent = false, .prints = 1}};
    return journal;
}

// Builds a form list one row at a time; a row takes its path and print count only once post
// follows append and the setters.
order::PhotoList listOf(const std::vector<std::pair<std::string, int>>& photos)
{
    order::PhotoList list;
    for (const auto& [path, prints] : photos) {
        list.append();
        list.setPlik(path);
        list.setIlosc(prints);
        list.post();
    }
    return list;
}

TEST(LeftOrder, TheFormDiffersWhenItHoldsOtherPhotosOrOtherPrints)
{
    OrderJournal older = leftOrder();
    // With every print count zero the journal holds no prints. The case using it below therefore
    // expects 5 prints of a.jpg, against the journal's 2, not to make the form differ.
    for (JournalPhoto& photo : older.photos)
        photo.prints = 0;
    // On paper of a shape, a photo filled otherwise is another photo; without one its fit is unused.
    OrderJournal fitted = leftOrder();
    fitted.paperShape = "10,2x15,2";
    order::PhotoList otherFit = listOf({{"/home/jan/a.jpg", 2}, {"/home/jan/b.jpg", 1}});
    order::PhotoFit whole;
    whole.fill = order::PaperFill::WholePhoto;
    otherFit.changeFit(1, whole);
    // A second list is built because each list is moved into the case table and cannot be moved a
    // second time.
    order::PhotoList otherFitToo = listOf({{"/home/jan/a.jpg", 2}, {"/home/jan/b.jpg", 1}});
    otherFitToo.changeFit(1, whole);
    const struct {
        const char* what;
        OrderJournal journal;
        order::PhotoList form;
        bool differs;
    } cases[] = {
        {"the same order", leftOrder(), listOf({{"/home/jan/a.jpg", 2}, {"/home/jan/b.jpg", 1}}), false},
        {"an empty form", leftOrder(), listOf({}), false},
        {"another number of prints", leftOrder(), listOf({{"/home/jan/a.jpg", 3}, {"/home/jan/b.jpg", 1}}), true},
        {"another photo", leftOrder(), listOf({{"/home/jan/a.jpg", 2}, {"/home/jan/c.jpg", 1}}), true},
        {"another order of photos", leftOrder(), listOf({{"/home/jan/b.jpg", 1}, {"/home/jan/a.jpg", 2}}), true},
        {"a photo more", leftOrder(), listOf({{"/home/jan/a.jpg", 2}, {"/home/jan/b.jpg", 1}, {"/home/jan/c.jpg", 1}}), true},
        {"a journal that kept no prints", older, listOf({{"/home/jan/a.jpg", 5}, {"/home/jan/b.jpg", 1}}), false},
        {"another fit to the paper", fitted, std::move(otherFit), true},
        {"another fit, no paper shape", leftOrder(), std::move(otherFitToo), false},
    };
    // The case's description goes with each failure, so a failing row in the table can be told
    // apart from the others.
    for (const auto& c : cases)
        EXPECT_EQ(formDiffersFromLeftOrder(c.journal, c.form), c.differs) << c.what;
}

TEST(LeftOrder, TheQuestionSaysTheOrderGoesAsItWasAndWhetherTheFormDiffers)
{
    const std::string asked = "Poprzednie zamówienie 2026_12_09_09_05_07_Jan_Kowalski nie zostało wysłane do końca (wysłano 1 z 2 "
                              "zdjęć). Dokończyć wysyłanie teraz? Zostanie dokończone takie, jakie było: z tymi samymi "
                              "zdjęciami i liczbami odbitek.";
    // The second argument says whether the form differs; true keeps the same question and adds one
    // sentence after it.
    EXPECT_EQ(finishLeftOrderQuestion(leftOrder(), false), asked);
    EXPECT_EQ(finishLeftOrderQuestion(leftOrder(), true),
              asked + " Zamówienie w formularzu jest inne: po dokończeniu poprzedniego trzeba je wysłać osobno.");
}

// Regression: "Nie" to finishing and "Nie" to removing left the journal, so every later send asked
// again and no new order could go.
TEST(LeftOrder, ADeclinedOrderIsKeptAsARecordAndNotAskedAgain)
{
    test::TempFolder folder;
    const std::string journal = folder.file(".wysylka.ini");
    // The journal is written first so there is a file to set aside. Afterwards its own name reads
    // as no journal, and a file named after it, the order directory and .odlozone reads back equal
    // to the order.
    writeJournal(journal, leftOrder());
    setDeclinedOrderAside(journal, leftOrder());
    EXPECT_FALSE(readJournal(journal).has_value());
    EXPECT_EQ(readJournal(folder.file(".wysylka.ini.2026_12_09_09_05_07_Jan_Kowalski.odlozone")), leftOrder());
    // A journal path inside a folder that does not exist makes setDeclinedOrderAside throw Error.
    EXPECT_THROW(setDeclinedOrderAside(folder.file("no such folder/.wysylka.ini"), leftOrder()), Error);
}

} // namespace
} // namespace fotozam::transmission
