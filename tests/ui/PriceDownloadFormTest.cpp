/*
 * Drives the order form's price-list download against a local web server started for each test.
 * SetUp points fsrv.ini's Www entry at that server and Ust.ini at postal delivery and the
 * 10,2x15,2 size. `publish` places a list in the server's root, and `download` clicks Button2. The
 * tests check that a good list replaces .setcen.txt byte for byte and reprices the form at once.
 * They also check that a missing, oversized, cut or empty reply leaves the old file in place and
 * shows the error dialog.
 */
#include "ui/OrderFormFixture.h"

#include "support/LocalLab.h"
#include "support/ScriptedHttpServer.h"

namespace fotozam::ui {
namespace {

using test::ShownMessage;
using test::readFile;
using test::writeFile;

// The order form against the local laboratory's real web server.
class PriceDownloadFormTest : public test::OrderFormFixture {
protected:
    void SetUp() override
    {
        OrderFormFixture::SetUp();
        // The form reads the server address from here, so it must name the lab's actual port,
        // which is known only once the lab has started.
        writeFile(folder.file("fsrv.ini"), "[Dane]\r\nWww=127.0.0.1:" + std::to_string(lab.webPort()) + "\r\n");
        writeFile(folder.file("Ust.ini"), "[Dane]\r\nOdbior=Poczta\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\n");
    }

    // The form fetches /.setcen.txt from the server's root, so this is the file it downloads.
    void publish(const std::string& priceList) { writeFile(lab.webRoot() + "/.setcen.txt", priceList); }
    void download() { QTest::mouseClick(control("Button2"), Qt::LeftButton); }
    // Print cost, delivery cost and total, in that order, matching the numbers checked below.
    QStringList amounts() { return {text("Label12"), text("Label13"), text("Label11")}; }

    test::LocalLab lab{{"--only", "web"}};
    // CRLF line endings and a comment line with bytes outside ASCII. The byte-for-byte check shows
    // the download keeps both unchanged.
    const std::string fresh = "[Data]\r\nrok=2030\r\n[Cena]\r\n10,2x15,2=0,60\r\n[Odbior]\r\nPoczta=9\r\n"
                              "; \xAF\xF3\xB3ta linia \xB3\xB9ki\r\n";
};

TEST_F(PriceDownloadFormTest, ADownloadedListReplacesTheOldOneByteForByte)
{
    open();
    addFiles({photo("a.jpg")});
    // From the fixture's list: one print at 0,45 plus postal delivery at 5,00 gives 5,45.
    EXPECT_EQ(amounts(), QStringList({"0,45", "5,00", "5,45"}));
    publish(fresh);
    download();
    EXPECT_EQ(readFile(folder.file(".setcen.txt")), fresh);
    EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{ShownMessage::Dialog, "", "Pobrano cennik", order::MessageIcon::Information}}));
    // One print at 0,60 plus delivery at 9 gives 9,60.
    EXPECT_EQ(amounts(), QStringList({"0,60", "9,00", "9,60"})) << "the new print and delivery prices at once";
}

// Regression: the delivery price stayed the old one (0,00 after an out-of-date start) until another
// pickup was chosen, in the totals and in the CenaP and CenaR lines sent to the laboratory.
TEST_F(PriceDownloadFormTest, AfterAnOutOfDateStartTheDownloadedPricesCountAtOnce)
{
    writePriceList("[Data]\nrok=2020\n[Cena]\n10,2x15,2=0,45\n[Odbior]\nPoczta=5\n");
    open();
    addFiles({photo("a.jpg")});
    // An out-of-date list disables sending.
    EXPECT_FALSE(control("Button1")->isEnabled());
    publish(fresh);
    download();
    EXPECT_EQ(amounts(), QStringList({"0,60", "9,00", "9,60"}));
    EXPECT_TRUE(control("Button1")->isEnabled());
}

// An out-of-date list is downloaded once by itself after the designed box; while it stays out of
// date, the form says beside the grey send button why, and offers the download there.
TEST_F(PriceDownloadFormTest, AnOutOfDateListIsDownloadedOnceByItselfAndTheFormSaysWhyItCannotSend)
{
    const ShownMessage outOfDate{ShownMessage::Dialog, "", "Cennik jest nieaktualny.", order::MessageIcon::Information};
    const ShownMessage failed{ShownMessage::Dialog, "", "Wystąpił błąd podczas pobierania cennika", order::MessageIcon::Error};
    const ShownMessage downloaded{ShownMessage::Dialog, "", "Pobrano cennik", order::MessageIcon::Information};
    writePriceList("[Data]\nrok=2020\n[Cena]\n10,2x15,2=0,45\n[Odbior]\nPoczta=5\n");
    open();
    // On opening, the form reports the out-of-date list and then tries one download by itself.
    // With nothing published that download fails, so two messages appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() == 2; }, 10000));
    EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{outOfDate, failed})) << "nothing published yet";
    addFiles({photo("a.jpg")});
    EXPECT_FALSE(control("Button1")->isEnabled());
    EXPECT_EQ(text("LabelDlaczego"), "Nie można wysłać: cennik jest nieaktualny.");
    ASSERT_TRUE(control("BAktualizuj")->isVisible());

    publish(fresh);
    QTest::mouseClick(control("BAktualizuj"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.back(), downloaded);
    EXPECT_TRUE(control("Button1")->isEnabled());
    EXPECT_EQ(text("LabelDlaczego"), "");
    EXPECT_FALSE(control("BAktualizuj")->isVisible());

    // Now the list on disk is current, so the start brings no new download. The 50 ms wait gives
    // an automatic one time to show up if it happened.
    restart();
    QTest::qWait(50);
    EXPECT_EQ(dialogs.messages.back(), downloaded) << "a current list is not downloaded at start";
}

TEST_F(PriceDownloadFormTest, AFailedDownloadKeepsTheOldList)
{
    const std::string old = readFile(folder.file(".setcen.txt"));
    open();
    download();
    EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{ShownMessage::Dialog, "", "Wystąpił błąd podczas pobierania cennika",
                                                            order::MessageIcon::Error}}));
    EXPECT_EQ(readFile(folder.file(".setcen.txt")), old);
    // The error details hold the URL and the server's status line.
    EXPECT_EQ(dialogs.dialogDetails, std::vector<std::string>{"Cennik: http://127.0.0.1:" + std::to_string(lab.webPort())
                                                              + "/.setcen.txt\nHTTP/1.0 404 File not found"})
        << "the address and the server's reply, for the laboratory's support";
    // The folder holds the same 3 entries as before, so the download left no temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3) << "no temporary file stays";

    // A 2 MiB body, over the 1 MiB limit, counts as a failure even with a 200 reply.
    publish(std::string(2 * 1024 * 1024, 'x'));
    download();
    EXPECT_EQ(readFile(folder.file(".setcen.txt")), old) << "a body over 1 MiB is no price list";
}

TEST_F(PriceDownloadFormTest, ADownloadedListThatIsItselfOutOfDateIsUsedAllTheSame)
{
    open();
    addFiles({photo("a.jpg")});
    // This list's expiry lies in the past, but only the next start checks it, so it is accepted
    // and sending stays enabled.
    publish("[Data]\r\nrok=2020\r\nmc=1\r\ndn=1\r\n[Cena]\r\n10,2x15,2=0,70\r\n[Odbior]\r\nPoczta=6\r\n");
    download();
    EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{ShownMessage::Dialog, "", "Pobrano cennik", order::MessageIcon::Information}}))
        << "its expiry day is not looked at until the next start";
    EXPECT_EQ(amounts(), QStringList({"0,70", "6,00", "6,70"}));
    EXPECT_TRUE(control("Button1")->isEnabled());
}

TEST_F(PriceDownloadFormTest, AfterARefusedDownloadThePrintPriceIsReadFromTheListAsItStands)
{
    open();
    addFiles({photo("a.jpg")});
    EXPECT_EQ(amounts(), QStringList({"0,45", "5,00", "5,45"}));
    // The file on disk changes while the download fails. The print price is then read from it
    // again (0,55), but delivery keeps its earlier 5,00.
    writePriceList("[Data]\nrok=2027\nmc=1\ndn=31\n[Cena]\n10,2x15,2=0,55\n[Odbior]\nPoczta=7\n");
    download();
    EXPECT_EQ(dialogs.messages.back().text, "Wystąpił błąd podczas pobierania cennika");
    EXPECT_EQ(amounts(), QStringList({"0,55", "5,00", "5,55"})) << "the print price anew, the delivery price as it was";
}

// Regression: each of these replaced the good list with a cut one and said "Pobrano cennik".
TEST_F(PriceDownloadFormTest, ACutOrEmptyPriceListIsAFailureAndTheOldOneStays)
{
    test::ScriptedHttpServer web;
    writeFile(folder.file("fsrv.ini"), "[Dane]\r\nWww=127.0.0.1:" + std::to_string(web.port()) + "\r\n");
    const std::string old = readFile(folder.file(".setcen.txt"));
    open();
    // In order: a Content-Length beyond the body, a chunked body without its closing zero chunk, a
    // chunk size that is not hex, headers cut mid-line, a Content-Length of 0, and a body with no
    // length at all.
    const std::string replies[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + fresh,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + fresh.substr(0, 16) + "\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + fresh.substr(0, 16) + "\r\nxyz\r\n",
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Len",
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\n\r\n",
    };
    for (const std::string& reply : replies) {
        // Cleared so each reply is judged by its own single error message.
        dialogs.messages.clear();
        web.reply(reply, true);
        download();
        EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{ShownMessage::Dialog, "", "Wystąpił błąd podczas pobierania cennika",
                                                                order::MessageIcon::Error}})) << reply;
        EXPECT_EQ(readFile(folder.file(".setcen.txt")), old) << reply;
    }
}

} // namespace
} // namespace fotozam::ui
