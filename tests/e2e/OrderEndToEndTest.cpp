/*
 * Drives the real order form and its modal progress window against a LocalLab that runs only the
 * FTP and SMTP servers. Each test then reads what arrived in the lab's FTP root and mail folder,
 * and the lab's FTP event log. SetUp writes the lab's connection file, a price list that points at
 * the lab's SMTP server, and default settings for pickup and print size. A test types a customer,
 * adds photos, clicks Button1 and compares the messages recorded by the fixture. Photo contents
 * come from bytes(), so a test can call it again with the same seed and size to get the expected
 * contents.
 */
#include "ui/OrderFormFixture.h"

#include "common/Cp1250.h"
#include "support/LocalLab.h"
#include "support/ReadBackMail.h"
#include "support/StandInPhoto.h"
#include "transmission/OrderJournal.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <set>

namespace fotozam::ui {
namespace {

using test::readFile;
using test::writeFile;

namespace fs = std::filesystem;

// An order sent through the real form and the real progress window to the local laboratory's FTP
// and mail servers.
class OrderEndToEndTest : public test::OrderFormFixture {
protected:
    void SetUp() override
    {
        // The connection file gives only the lab's host and FTP port. One test rewrites it with
        // Polaczenia=1 to limit the program to one session.
        writeFile(folder.file("fsrv.ini"), "[Dane]\r\nNazwa=Fotolab\r\nHost=127.0.0.1\r\nPort=" + std::to_string(lab.ftpPort()) + "\r\n");
        // One print price, 0,45 for 10,2x15,2, and 5 for pickup by Poczta. Three photos give CenaZ
        // 1,35, and adding 5 gives CenaR 6,35, both checked in the description.
        writePriceList("[Data]\nrok=2030\n[Cena]\n10,2x15,2=0,45\n[Odbior]\nPoczta=5\n[SMTP]\nServer=127.0.0.1\nPort="
                       + std::to_string(lab.smtpPort()) + "\nMail=zamowienia@fotolab.example\nUser=zamowienia@fotolab.example\n");
        // Ust.ini preselects Poczta and the print size, so the price list applies without any
        // choice on the form.
        writeFile(folder.file("Ust.ini"), "[Dane]\r\nOdbior=Poczta\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\n");
    }

    // Fills size bytes with (i * 31 + seed) % 251; seed 1 gives 1, 32, 63 and so on. It drops the
    // first three before test::standInJpeg, and expected contents are rebuilt by calling it again
    // with the same arguments.
    std::string bytes(int seed, std::size_t size)
    {
        std::string out(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            out[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) % 251);
        return test::standInJpeg(out.substr(3));
    }

    // Types the customer's first name, surname, address, e-mail address and telephone.
    void typeCustomer(const char* firstName, const char* surname, const char* address, const char* mail, const char* phone)
    {
        test::type(control("EdImie"), firstName);
        test::type(control("EdNazwisko"), surname);
        test::type(control("MAdr"), address);
        test::type(control("EdMail"), mail);
        test::type(control("EdTel"), phone);
    }

    // Fills in the form for three photos, sends them and expects them on the server and in the mail.
    void sendTheExampleOrder()
    {
        open();
        // The Polish letters and the spaces decide the order directory's name. The address has two
        // lines, which must come out on their own lines after "Adres: ".
        typeCustomer("Łukasz", "Nowak Żak", "ul. Długa 1\n00-001 Warszawa", "lukasz@example.pl", "600 100 200");
        test::type(control("MUwagi"), "Proszę szybko");

        // The loose photo is added as a file and the other two through their folder, so they land
        // in different places on the server.
        const std::string loose = photo("luzem/łąka.jpg");
        writeFile(loose, bytes(1, 300000));
        writeFile(photo("Wakacje/a.jpg"), bytes(2, 1000));
        writeFile(photo("Wakacje/b.jpg"), bytes(3, 70000));
        addFiles({loose});
        addFolder(folder.file("Wakacje"));
        ASSERT_TRUE(control("Button1")->isEnabled());

        // The progress window is modal: the click returns once the order is sent and the window closed.
        QTest::mouseClick(control("Button1"), Qt::LeftButton);

        EXPECT_EQ(dialogs.messages, (std::vector<test::ShownMessage>{{test::ShownMessage::Box, "", "Zamówienie zostało wysłane.",
                                                                       order::MessageIcon::Information}}));
        // The expected order directory drops diacritics and turns spaces into underscores, for
        // example "Łukasz" becomes "Lukasz" and "Nowak Żak" becomes "Nowak_Zak".
        const std::string name = "2026_12_09_10_00_00_Lukasz_Nowak_Zak";
        const fs::path order = pathOf(lab.ftpRoot()) / name;
        // Photos added through a folder are expected in a subdirectory named after the folder's
        // full local path, with '/', '\\' and ':' replaced by '_'. The loose photo sits at the top
        // of the order directory.
        std::string wakacje = folder.file("Wakacje/");
        std::replace_if(wakacje.begin(), wakacje.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
        EXPECT_TRUE(readFile(utf8Of(order / pathOf("łąka.jpg"))) == bytes(1, 300000));
        EXPECT_TRUE(readFile(utf8Of(order / pathOf(wakacje) / "a.jpg")) == bytes(2, 1000));
        EXPECT_TRUE(readFile(utf8Of(order / pathOf(wakacje) / "b.jpg")) == bytes(3, 70000));
        // The description is also kept locally, and the copy on the server must match it byte for
        // byte.
        const std::string local = readFile(folder.file("2026_12_09_10_00_00.txt"));
        EXPECT_EQ(readFile(utf8Of(order / "Opis.Txt")), local);
        // The description is in code page 1250, so it is converted to UTF-8 before searching for
        // the Polish text.
        EXPECT_NE(cp1250::toUtf8(local).find("Imię: Łukasz\r\nNazwisko: Nowak Żak\r\nAdres: \r\nul. Długa 1\r\n00-001 Warszawa\r\n"),
                  std::string::npos);
        EXPECT_NE(cp1250::toUtf8(local).find("CenaZ: 1,35\r\nCenaR: 6,35\r\n"), std::string::npos);

        // Mails are numbered in the lab's folder. Finding 0001 and not 0002 means exactly one mail
        // was sent.
        const std::string mail = readFile(lab.mailFolder() + "/0001.eml");
        EXPECT_NE(mail.find("Subject: " + name + "\r\n"), std::string::npos);
        EXPECT_NE(mail.find("\r\n\r\n" + local), std::string::npos) << "the body is the description";
        EXPECT_FALSE(fs::exists(lab.mailFolder() + "/0002.eml"));

        // Only the form should still be visible once the modal progress window has gone.
        const QWidgetList windows = QApplication::topLevelWidgets();
        EXPECT_EQ(std::count_if(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }), 1)
            << "the progress window has closed";
    }

    // The lab runs only its FTP and SMTP servers; the fixture's folder and the form come from
    // OrderFormFixture.
    test::LocalLab lab{{"--only", "ftp", "--only", "smtp"}};
};

TEST_F(OrderEndToEndTest, AnOrderArrivesWholeOnTheServerAndInTheMailbox)
{
    sendTheExampleOrder();
    const std::vector<std::string> events = lab.ftpEvents();
    // The default connection file gives no session limit, and the expected log has a login and a
    // quit for each of the three photos.
    EXPECT_EQ(std::count(events.begin(), events.end(), "login"), 3) << "a session for each photo";
    EXPECT_EQ(std::count(events.begin(), events.end(), "quit"), 3) << "and a goodbye for each";
    // From the description's "begin" to the end of the log there is no other "begin", so every
    // photo was sent before Opis.Txt.
    const auto description = std::find(events.begin(), events.end(), "begin Opis.Txt");
    ASSERT_NE(description, events.end());
    EXPECT_EQ(std::count_if(description, events.end(), [](const std::string& event) { return event.starts_with("begin "); }), 1)
        << "the description after every photo";
}

TEST_F(OrderEndToEndTest, OneSessionSendsThePhotosOneAfterAnotherInTheListsOrder)
{
    // This overwrites the file from SetUp before the form is opened, so the order uses a single
    // session.
    writeFile(folder.file("fsrv.ini"), "[Dane]\r\nNazwa=Fotolab\r\nHost=127.0.0.1\r\nPort=" + std::to_string(lab.ftpPort())
                                           + "\r\nPolaczenia=1\r\n");
    sendTheExampleOrder();
    // Photos go in list order: the loose photo first, then the folder's a.jpg and b.jpg, and the
    // description last.
    EXPECT_EQ(lab.ftpEvents(), (std::vector<std::string>{"login", "begin łąka.jpg", "end łąka.jpg", "begin a.jpg", "end a.jpg",
                                                     "begin b.jpg", "end b.jpg", "begin Opis.Txt", "end Opis.Txt", "quit"}));
}

// Regression: photos whose names the server takes for one (letters code page 1250 lacks, letter
// case, folders equal under the folder rule) were appended into one file, and the order was
// reported as sent.
TEST_F(OrderEndToEndTest, EveryPhotoArrivesAsAFileOfItsOwn)
{
    open();
    typeCustomer("Åse", "Nowak/Kowalska", "Storgata 1", "ase@example.no", "600");

    // These names can fall together on the server. Some use letters code page 1250 lacks (CJK,
    // Cyrillic, Å, Ø), some differ only in letter case, one repeats a name from another folder,
    // and one resembles the description's name.
    const std::vector<std::string> loose = {"luzem/日本.jpg", "luzem/中国.jpg", "luzem/Дом.jpg", "luzem/Сад.jpg",
                                            "luzem/Ålesund.jpg", "luzem/Ølesund.jpg", "luzem/X.JPG", "luzem/x.jpg",
                                            "inne/X.JPG", "luzem/opis.txt.jpg"};
    // After '/' is replaced by '_', "a_b" and "a/b" give the same subdirectory name. The two
    // Aparat photos differ only in case.
    const std::vector<std::string> inFolders = {"Aparat/IMG_0001.JPG", "Aparat/img_0001.jpg", "a_b/1.jpg", "a/b/1.jpg"};
    std::multiset<std::string> sent;
    int seed = 0;
    std::vector<std::string> loosePaths;
    for (const auto& relative : loose) {
        loosePaths.push_back(photo(relative));
        ++seed;
        // Each photo gets its own seed and its own size (5001, 5002 and so on), so no two contents
        // are equal.
        writeFile(loosePaths.back(), bytes(seed, 5000 + static_cast<std::size_t>(seed)));
        sent.insert(readFile(loosePaths.back()));
    }
    for (const auto& relative : inFolders) {
        ++seed;
        writeFile(photo(relative), bytes(seed, 5000 + static_cast<std::size_t>(seed)));
        sent.insert(readFile(photo(relative)));
    }
    addFiles(loosePaths);
    for (const char* f : {"Aparat", "a_b", "a/b"})
        addFolder(folder.file(f));
    // The grid must list every photo, so nothing was merged when the photos were added.
    ASSERT_EQ(grid()->model()->rowCount(), static_cast<int>(sent.size()));

    QTest::mouseClick(control("Button1"), Qt::LeftButton);

    EXPECT_EQ(dialogs.messages, (std::vector<test::ShownMessage>{{test::ShownMessage::Box, "", "Zamówienie zostało wysłane.",
                                                                   order::MessageIcon::Information}}));
    // The '/' in the surname becomes '_' and Å becomes A in the directory's name.
    const fs::path order = pathOf(lab.ftpRoot()) / "2026_12_09_10_00_00_Ase_Nowak_Kowalska";
    ASSERT_TRUE(fs::is_directory(order));
    std::multiset<std::string> arrived;
    // Server-side names may be changed, so photos are matched by content. Any two photos merged
    // into one file would leave the multisets unequal.
    for (const auto& entry : fs::recursive_directory_iterator(order))
        if (entry.is_regular_file() && entry.path().filename() != "Opis.Txt")
            arrived.insert(readFile(utf8Of(entry.path())));
    EXPECT_TRUE(arrived == sent) << arrived.size() << " files arrived for " << sent.size() << " photos";
    EXPECT_TRUE(fs::exists(lab.mailFolder() + "/0001.eml"));
}

// A customer stops an order in its first photo, quits, starts the program again and says Tak: the
// order is finished into the same directory, every photo whole, one mail.
TEST_F(OrderEndToEndTest, AnOrderStoppedHalfWayIsFinishedAtTheNextStart)
{
    open();
    typeCustomer("Jan", "Kowalski", "ul. Długa 1", "jan@example.pl", "600");
    // A 96 MiB first photo keeps the upload going long enough for the timer to stop it part way.
    writeFile(photo("duze.jpg"), bytes(1, 96 << 20));
    writeFile(photo("male.jpg"), bytes(2, 5000));
    addFiles({photo("duze.jpg"), photo("male.jpg")});

    // Przerwij, as soon as the first bytes of the first photo have gone.
    QTimer stopper;
    // Every 2 ms, looks for a visible window whose bar PB has maximum 1000 and a value above zero,
    // clicks its Przerwij button, then stops the timer.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* bar = window->findChild<QProgressBar*>("PB");
            if (window->isVisible() && bar && bar->maximum() == 1000 && bar->value() > 0) {
                QTest::mouseClick(window->findChild<QPushButton*>("BtnPrzerwij"), Qt::LeftButton);
                stopper.stop();
            }
        }
    });
    // The timer starts before the click because the click does not return while the modal progress
    // window is open. The timer fires inside that window's event loop.
    stopper.start(2);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages,
              (std::vector<test::ShownMessage>{
                  {test::ShownMessage::Box, "",
                   "Wysyłanie zamówienia zostało przerwane. To, co już wysłano, zostało zachowane: przy następnym "
                   "wysyłaniu program zaproponuje dokończenie zamówienia.",
                   order::MessageIcon::Information}}))
        << "a stop says the order is kept";
    dialogs.messages.clear();
    // The journal file stays behind after a stop, and a restart uses it to offer to finish the
    // order.
    const std::string journal = folder.file(".wysylka.ini");
    ASSERT_TRUE(fs::exists(journal));
    const fs::path order = pathOf(lab.ftpRoot()) / "2026_12_09_10_00_00_Jan_Kowalski";
    ASSERT_LT(fs::file_size(order / "duze.jpg"), 96u << 20) << "stopped in the middle of the photo";
    // The small photo may have gone meanwhile over a session of its own.
    const auto left = transmission::readJournal(journal);
    ASSERT_TRUE(left.has_value());
    const std::string sentBefore = std::to_string(left->photosSent());

    // Answers Tak to the question shown after the restart.
    dialogs.confirmations = {true};
    restart();
    // The journal is removed once the finished order is sent. The test waits up to 30 seconds for
    // that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fs::exists(journal); }, 30000));
    EXPECT_EQ(dialogs.messages,
              (std::vector<test::ShownMessage>{
                  {test::ShownMessage::Question, "",
                   "Poprzednie zamówienie 2026_12_09_10_00_00_Jan_Kowalski nie zostało wysłane do końca (wysłano "
                       + sentBefore
                       + " z 2 zdjęć). Dokończyć wysyłanie teraz? Zostanie dokończone takie, jakie było: z tymi samymi "
                         "zdjęciami i liczbami odbitek."},
                  {test::ShownMessage::Box, "", "Zamówienie zostało wysłane.", order::MessageIcon::Information}}));
    // The photo that was cut short must now be whole, in the same directory as before.
    EXPECT_TRUE(readFile(utf8Of(order / "duze.jpg")) == bytes(1, 96 << 20));
    EXPECT_TRUE(readFile(utf8Of(order / "male.jpg")) == bytes(2, 5000));
    EXPECT_EQ(readFile(utf8Of(order / "Opis.Txt")), readFile(folder.file("2026_12_09_10_00_00.txt")));
    EXPECT_TRUE(fs::exists(lab.mailFolder() + "/0001.eml"));
    EXPECT_FALSE(fs::exists(lab.mailFolder() + "/0002.eml"));
}

// Regression: a customer who wrote her name and address in Cyrillic reached the laboratory as
// question marks, in the directory's name, the description and the mail.
TEST_F(OrderEndToEndTest, ACustomerWritingInCyrillicIsReadableOnTheServerAndInHerOwnLettersInTheMail)
{
    open();
    control<QLineEdit>("EdImie")->setText("Олена");
    control<QLineEdit>("EdNazwisko")->setText("Шевченко");
    control<QPlainTextEdit>("MAdr")->setPlainText("вул. Хрещатик 1 / Київ");
    control<QLineEdit>("EdMail")->setText("olena@example.ua");
    control<QLineEdit>("EdTel")->setText("600");
    writeFile(photo("照片.jpg"), bytes(1, 1000));
    addFiles({photo("照片.jpg")});
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, (std::vector<test::ShownMessage>{{test::ShownMessage::Box, "", "Zamówienie zostało wysłane.",
                                                                   order::MessageIcon::Information}}));

    // The directory's name is transliterated: Олена becomes Olena and Шевченко becomes Sevcenko.
    const fs::path order = pathOf(lab.ftpRoot()) / "2026_12_09_10_00_00_Olena_Sevcenko";
    // The CJK file name is transliterated as well, with a space between the syllables.
    EXPECT_TRUE(readFile(utf8Of(order / "zhao pian.jpg")) == bytes(1, 1000));
    const std::string description = cp1250::toUtf8(readFile(utf8Of(order / "Opis.Txt")));
    // In the code page 1250 description, the name and the address are transliterated.
    EXPECT_NE(description.find("Imię: Olena\r\nNazwisko: Sevcenko\r\nAdres: \r\nvul. Hresatik 1 / Kiiv\r\n"), std::string::npos)
        << description;
    // readBackMail gives headers as "Name|field|field" lines. The mail must keep the customer's
    // Cyrillic both in Reply-To and in the body.
    const std::string mail = test::readBackMail(lab.mailFolder() + "/0001.eml");
    EXPECT_NE(mail.find("Reply-To|Шевченко Олена|olena@example.ua\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Imię: Олена\nNazwisko: Шевченко\nAdres: \nвул. Хрещатик 1 / Київ\n"), std::string::npos) << mail;
}

} // namespace
} // namespace fotozam::ui
