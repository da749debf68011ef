#include "ui/OrderFormFixture.h"

#include "transmission/OrderJournal.h"

#include <filesystem>

namespace fotozam::ui {
namespace {

using test::ShownMessage;

const std::string kSetAside = "Zapis niedokończonego zamówienia jest uszkodzony i został odłożony. Zamówienie trzeba wysłać ponownie.";

// The form started with a journal beside it, as after a stop, a failure or a crash.
class LeftOrderFormTest : public test::OrderFormFixture {
protected:
    void SetUp() override
    {
        OrderFormFixture::SetUp();
        test::writeFile(folder.file("fsrv.ini"), "[Dane]\r\nHost=127.0.0.1\r\nPort=9\r\n");
    }

    std::string journalFile() { return folder.file(".wysylka.ini"); }

    // Jan Kowalski's order begun on host:port, with these photos.
    static transmission::OrderJournal leftOrder(std::string host, int port, std::vector<transmission::JournalPhoto> photos = {})
    {
        transmission::OrderJournal journal;
        journal.host = std::move(host);
        journal.port = port;
        journal.user = "scjsxrr";
        journal.orderDirectory = "2026_12_09_09_05_07_Jan_Kowalski";
        journal.stem = "2026_12_09_09_05_07";
        journal.photos = std::move(photos);
        return journal;
    }

    // Opens the form and lets it ask what it asks once it is shown.
    void start()
    {
        open();
        QApplication::processEvents();
    }
};

TEST_F(LeftOrderFormTest, AJournalThatCannotBeTrustedIsReportedOnceAndSetAside)
{
    const std::pair<const char*, std::string> cases[] = {
        {"damaged", "[Zamowienie]\nWersja=1\nSerwer=127.0.0.1\n"},
        {"of another server", transmission::journalText(leftOrder("ftp.inne.example", 21))},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        dialogs.messages.clear();
        test::writeFile(journalFile(), text);
        start();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], (ShownMessage{ShownMessage::Box, "Fotozam", kSetAside, order::MessageIcon::Error}));
        EXPECT_FALSE(std::filesystem::exists(journalFile()));
        EXPECT_EQ(test::readFile(journalFile() + ".uszkodzony"), text) << "kept for the laboratory's support";
        form->close();
        start();
        EXPECT_EQ(dialogs.messages.size(), 1u) << "once";
        form->close();
    }
}

// Regression: "Nie" and "Nie" kept the journal, so every later send asked again and no new order
// could go. Now the old order is set aside as a record, and the form's order goes.
TEST_F(LeftOrderFormTest, NieAndNieSetTheOldOrderAsideAndTheFormsOrderGoes)
{
    const transmission::OrderJournal left =
        leftOrder("127.0.0.1", 9, {{.path = photo("a.jpg"), .size = 4, .modified = 0, .directory = "", .name = "a.jpg", .sent = true},
                                   {.path = photo("b.jpg"), .size = 4, .modified = 0, .directory = "", .name = "b.jpg", .sent = false}});
    const std::string asked = "Poprzednie zamówienie 2026_12_09_09_05_07_Jan_Kowalski nie zostało wysłane do końca (wysłano 1 z 2 "
                              "zdjęć). Dokończyć wysyłanie teraz? Zostanie dokończone takie, jakie było: z tymi samymi "
                              "zdjęciami i liczbami odbitek.";
    const std::string removing = "Usunąć z serwera to, co zostało już wysłane z zamówienia 2026_12_09_09_05_07_Jan_Kowalski? "
                                 "Jeśli nie, zostanie ono na serwerze, a program nie będzie już proponował jego dokończenia.";
    // Left while the form was open, as by a stop: the send button asks.
    start();
    transmission::writeJournal(journalFile(), left);
    for (const char* field : {"EdImie", "EdNazwisko", "EdTel"})
        control<QLineEdit>(field)->setText("x");
    control<QLineEdit>("EdMail")->setText("x@x.pl");
    control<QPlainTextEdit>("MAdr")->setPlainText("x");
    addFiles({photo("c.jpg")});
    dialogs.messages.clear();
    dialogs.confirmations = {false, false};
    control<QPushButton>("Button1")->setEnabled(true);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    ASSERT_GE(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0],
              (ShownMessage{ShownMessage::Question, "",
                            asked + " Zamówienie w formularzu jest inne: po dokończeniu poprzedniego trzeba je wysłać osobno."}));
    EXPECT_EQ(dialogs.messages[1], (ShownMessage{ShownMessage::Question, "", removing}));
    EXPECT_EQ(dialogs.messages.back().text, "Wystąpił błąd podczas logowania na serwer FTP.")
        << "the form's order went (to a port nobody listens on)";
    EXPECT_FALSE(transmission::readJournal(journalFile()).has_value()) << "not asked again";
    EXPECT_EQ(transmission::readJournal(journalFile() + ".2026_12_09_09_05_07_Jan_Kowalski.odlozone"), left)
        << "kept as a record";
}

} // namespace
} // namespace fotozam::ui
