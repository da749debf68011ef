#include "transmission/UploadSequence.h"

#include "common/Cp1250.h"
#include "common/Paths.h"
#include "order/PhotoConversion.h"
#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/PhoneImages.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedFtpServer.h"
#include "support/ScriptedSmtpServer.h"
#include "support/SpecialFiles.h"
#include "support/SteppedTime.h"
#include "support/TempFolder.h"
#include "transmission/JpegCopies.h"
#include "transmission/LeftOrder.h"
#include "transmission/OrderJournal.h"
#include "transmission/SentOrders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fotozam::transmission {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kOrder = "2026_12_09_09_05_07_Jan_Kowalski";

class SendOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        order = test::exampleOrder(ftp.port(), smtp.port(), folder.path() + "/", std::chrono::milliseconds(3000));
    }

    // A photo file with the given bytes, added to the list as a loose photo or with its folder.
    void add(const std::string& relativePath, bool withFolder, const std::string& bytes = "JPEG")
    {
        const std::string path = folder.file("photos/" + relativePath);
        std::filesystem::create_directories(pathOf(path).parent_path());
        test::writeFile(path, bytes.empty() ? relativePath : bytes);
        photos.append();
        photos.setPlik(path);
        if (withFolder)
            photos.setKat(folderPart(path));
        photos.setNazwa(fileNamePart(path));
        photos.setIlosc(1);
        photos.post();
    }

    std::string dirOf(const std::string& relativeFolder)
    {
        std::string name = EnsureTrailingDelimiter(folder.file("photos/" + relativeFolder));
        std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '_');
        return name;
    }

    // Whether the order went through.
    bool send()
    {
        const bool sent = SendOrder(order, photos, clock, formats, progress);
        ftp.waitUntilIdle();
        smtp.waitUntilIdle();
        return sent;
    }

    // The FTP commands after the login.
    Lines ftpCommands()
    {
        Lines all = ftp.transcript();
        Lines out;
        for (std::size_t i = 5; i < all.size(); ++i)
            if (all[i] != "PASV")
                out.push_back(all[i]);
        return out;
    }

    test::TempFolder folder;
    test::ScriptedFtpServer ftp;
    test::ScriptedSmtpServer smtp;
    test::FixedClock clock{{2026, 12, 9, 9, 5, 7, 0}};
    Regional formats = Regional::polish();
    test::RecordingProgress progress;
    order::PhotoList photos;
    Order order;
};

TEST_F(SendOrderTest, LoosePhotosGoIntoTheOrderDirectory)
{
    add("a.jpg", false);
    add("inne/a.jpg", false);
    EXPECT_TRUE(send());
    EXPECT_EQ(ftpCommands(), (Lines{std::string("MKD ") + kOrder, std::string("CWD ") + kOrder, "APPE a_1.jpg", "SIZE a_1.jpg",
                                    "APPE a.jpg", "SIZE a.jpg", "APPE Opis.Txt", "SIZE Opis.Txt", "QUIT"}));
    EXPECT_EQ(progress.shown, (Lines{"bar: 2", "status: Sprawdzanie poprawności nazw", "bar: 2",
                                     "status: Logowanie do serwera FTP", "status: Zakładam katalog roboczy",
                                     "file: Zapisuję plik a.jpg na serwer", "file: Zapisuję plik a.jpg na serwer",
                                     "status: Zapisuję informację o zamówieniu", "status: Wylogowanie z serwera FTP"}));
    const std::string local = test::readFile(folder.file("2026_12_09_09_05_07.txt"));
    EXPECT_NE(local.find("Sztuk:    1 Plik: a_1.jpg\r\nSztuk:    1 Plik: a.jpg\r\n"), std::string::npos);
    EXPECT_EQ(ftp.files()["Opis.Txt"], local) << "the description goes up as it was saved";
    EXPECT_NE(local.find("Imi\xEA: Jan\r\n"), std::string::npos) << "code page 1250 on disk";

    ASSERT_EQ(smtp.messages().size(), 1u);
    const std::string mail = smtp.messages()[0];
    EXPECT_NE(mail.find("Subject: " + std::string(kOrder) + "\r\n"), std::string::npos);
    EXPECT_NE(mail.find("\r\n\r\n" + local + "\r\n"), std::string::npos) << "the body is the description";
    EXPECT_NE(mail.find("Reply-To: \"Kowalski Jan\" <jan@example.pl>"), std::string::npos);
}

// The JPEG copies of an order's phone photos left in the customer's folder.
std::vector<std::string> jpegCopiesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".fotozam-jpeg-"))
            names.push_back(entry.path().filename().string());
    return names;
}

// Each photo's size check carries the next photo's PASV; a server that answers that PASV out of
// order, refuses it or never answers it gets the rest of the order one command at a time, every
// photo whole and verified.
TEST_F(SendOrderTest, ThePassiveAskedWithASizeCheckIsGivenUpAtTheServersFirstStumble)
{
    using How = test::ScriptedFtpServer::PassiveWithSize;
    const std::pair<How, const char*> cases[] = {
        {How::AsAnyOther, "answered in order"}, {How::First, "out of order"}, {How::Refused, "refused"},
        {How::Unanswered, "never answered"},
    };
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        add(name, false, std::string(1000, name[0]));
    for (const auto& [how, what] : cases) {
        SCOPED_TRACE(what);
        test::ScriptedFtpServer server;
        order.ftp.port = server.port();
        order.programDir = folder.file(std::string(what)) + "/";
        std::filesystem::create_directories(order.programDir);
        server.answerPassiveWithSize(how);
        EXPECT_TRUE(SendOrder(order, photos, clock, formats, progress));
        server.waitUntilIdle();
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
            EXPECT_EQ(server.files()[name], std::string(1000, name[0])) << name;
        EXPECT_EQ(server.passivesWithSize(), how == How::AsAnyOther ? 3 : 1);
    }
}

TEST_F(SendOrderTest, PhonePhotosGoAsJpegsUnderJpegNamesAndNothingOfTheCustomersChanges)
{
    const test::Pixels pattern = test::photoPattern(96, 64);
    const std::string heic = test::heicFile(pattern);
    const std::string png = test::pngFile(pattern);
    add("IMG_0001.HEIC", false, heic);
    add("IMG_0001.jpg", false, "JPEG");
    add("Zrzuty/ekran.png", true, png);
    add("naklejka.WebP", false, test::webpFile(pattern));
    EXPECT_TRUE(send());
    EXPECT_EQ(progress.failures(), Lines{});

    const auto files = ftp.files();
    EXPECT_EQ(files.at("IMG_0001_1.jpg"), order::jpegFromPhoto(photos.record(0).Plik)) << "two photos of one name on the server";
    EXPECT_EQ(files.at("IMG_0001.jpg"), "JPEG");
    EXPECT_EQ(files.at("ekran.jpg"), order::jpegFromPhoto(photos.record(2).Plik));
    EXPECT_EQ(files.at("naklejka.jpg"), order::jpegFromPhoto(photos.record(3).Plik));
    EXPECT_EQ(test::readJpeg(files.at("naklejka.jpg")).pixels.width, 96);
    const std::string local = test::readFile(folder.file("2026_12_09_09_05_07.txt"));
    EXPECT_NE(local.find("Plik: IMG_0001_1.jpg\r\nSztuk:    1 Plik: IMG_0001.jpg\r\nSztuk:    1 Plik: ekran.jpg "),
              std::string::npos) << local;
    EXPECT_NE(local.find("Plik: naklejka.jpg\r\n"), std::string::npos);

    EXPECT_EQ(jpegCopiesIn(folder.path()), Lines{}) << "the copies go with the order";
    EXPECT_EQ(test::readFile(photos.record(0).Plik), heic);
    EXPECT_EQ(test::readFile(photos.record(2).Plik), png);
}

// Regression: a surname of some 200 letters made a JPEG copy's file name too long for the file
// system, and the order failed ("Cannot write file").
TEST_F(SendOrderTest, ALongNameMakesNoCopyNameTooLong)
{
    order.details.surname = std::string(250, 'a');
    add("IMG_0001.png", false, test::pngFile(test::photoPattern(32, 24)));
    EXPECT_TRUE(send());
    EXPECT_EQ(progress.failures(), Lines{});
    EXPECT_EQ(ftp.files().count("IMG_0001.jpg"), 1u);
}

TEST_F(SendOrderTest, APhonePhotoThatIsNoPhotoFailsTheOrderBeforeTheServerNamingTheFile)
{
    add("a.jpg", false);
    add("IMG_0002.heic", false, "not a photo");
    EXPECT_FALSE(send());
    EXPECT_EQ(progress.failures(), Lines{"Nie udało się przygotować zdjęcia do wysłania."});
    EXPECT_NE(progress.details.back().find("IMG_0002.heic"), std::string::npos);
    EXPECT_EQ(ftp.transcript().size(), 0u) << "no login";
    EXPECT_EQ(jpegCopiesIn(folder.path()), Lines{});
}

// Regression: a customer who wrote her name in Cyrillic reached the laboratory as question marks.
TEST_F(SendOrderTest, ACustomerWritingInAnotherScriptArrivesInLatinLetters)
{
    order.details.firstName = "Олена";
    order.details.surname = "Шевченко";
    order.details.address = "вул. Хрещатик 1 / Київ";
    add("照片.jpg", false);
    EXPECT_TRUE(send());
    EXPECT_EQ(ftpCommands().front(), "MKD 2026_12_09_09_05_07_Olena_Sevcenko");
    EXPECT_EQ(ftp.files().count("zhao pian.jpg"), 1u);
    const std::string local = cp1250::toUtf8(test::readFile(folder.file("2026_12_09_09_05_07.txt")));
    EXPECT_NE(local.find("Imię: Olena\r\nNazwisko: Sevcenko\r\nAdres: \r\nvul. Hresatik 1 / Kiiv\r\n"), std::string::npos) << local;
    EXPECT_EQ(local.find('?'), std::string::npos);
    ASSERT_EQ(smtp.messages().size(), 1u);
    EXPECT_NE(smtp.messages()[0].find("Subject: 2026_12_09_09_05_07_Olena_Sevcenko\r\n"), std::string::npos);
}

TEST_F(SendOrderTest, FolderPhotosGoIntoOneSubdirectoryPerFolder)
{
    add("A/1.jpg", true);
    add("A/2.jpg", true);
    add("B/1.jpg", true);
    add("luzem.jpg", false);
    add("C/3.jpg", true);
    send();
    EXPECT_EQ(ftpCommands(), (Lines{std::string("MKD ") + kOrder, std::string("CWD ") + kOrder,
                                    "MKD " + dirOf("A"), "CWD " + dirOf("A"), "APPE 1.jpg", "SIZE 1.jpg", "APPE 2.jpg", "SIZE 2.jpg",
                                    "CDUP", "MKD " + dirOf("B"), "CWD " + dirOf("B"), "APPE 1.jpg", "SIZE 1.jpg",
                                    "CDUP", "APPE luzem.jpg", "SIZE luzem.jpg",
                                    "MKD " + dirOf("C"), "CWD " + dirOf("C"), "APPE 3.jpg", "SIZE 3.jpg",
                                    "CDUP", "APPE Opis.Txt", "SIZE Opis.Txt", "QUIT"}));
    EXPECT_TRUE(progress.failures().empty());
    EXPECT_EQ(smtp.messages().size(), 1u);
    const std::string local = test::readFile(folder.file("2026_12_09_09_05_07.txt"));
    EXPECT_NE(local.find("Sztuk:    1 Plik: 3.jpg" + std::string(35, ' ') + " Katalog: " + dirOf("C") + "\r\n"),
              std::string::npos);
}

// Three sessions against a server that greets one connection at a time: the order's own session
// makes the directories and sends the photos largest first; the others, never greeted, are given up
// as soon as every photo is there, not after their time-out, and still say goodbye.
TEST_F(SendOrderTest, SessionsTheServerNeverGreetsAreGivenUpOnceEveryPhotoIsThere)
{
    order.sessions = 3;
    order.ftp.replyTimeout = std::chrono::seconds(100);  // longer than a test may take
    add("A/1.jpg", true, "small");
    add("luzem.jpg", false, std::string(5000, 'x'));
    add("A/2.jpg", true, "medium size");
    EXPECT_TRUE(send());
    EXPECT_EQ(ftpCommands(), (Lines{std::string("MKD ") + kOrder, std::string("CWD ") + kOrder, "MKD " + dirOf("A"), "PWD",
                                    "APPE luzem.jpg", "SIZE luzem.jpg", "CWD " + dirOf("A"), "APPE 2.jpg", "SIZE 2.jpg", "APPE 1.jpg", "SIZE 1.jpg", "CDUP",
                                    "APPE Opis.Txt", "SIZE Opis.Txt", "QUIT", "QUIT", "QUIT"}));
    EXPECT_EQ(progress.failures(), Lines{});
    EXPECT_EQ(smtp.messages().size(), 1u);
}

// Regression: folders equal under the folder rule shared one directory, and a loose photo between
// them made the order fail on the second make-directory.
TEST_F(SendOrderTest, FoldersWithOneDirectoryNameGetDirectoriesOfTheirOwn)
{
    add("a_b/1.jpg", true);
    add("luzem.jpg", false);
    add("a/b/1.jpg", true);
    send();
    EXPECT_EQ(ftpCommands(), (Lines{std::string("MKD ") + kOrder, std::string("CWD ") + kOrder,
                                    "MKD " + dirOf("a_b") + "_1", "CWD " + dirOf("a_b") + "_1", "APPE 1.jpg", "SIZE 1.jpg", "CDUP",
                                    "APPE luzem.jpg", "SIZE luzem.jpg", "MKD " + dirOf("a_b"), "CWD " + dirOf("a_b"), "APPE 1.jpg", "SIZE 1.jpg",
                                    "CDUP", "APPE Opis.Txt", "SIZE Opis.Txt", "QUIT"}));
    EXPECT_TRUE(progress.failures().empty());
}

// Regression: every upload appends, so photos the server takes for one name became one file.
TEST_F(SendOrderTest, PhotosTheServerWouldJoinGoUpUnderDistinctNames)
{
    add("F/IMG_0001.JPG", true);
    add("F/img_0001.jpg", true);
    add("Москва.jpg", false);
    add("inne/Moskva.jpg", false);
    add("inne/X.JPG", false);
    add("x.jpg", false);
    send();
    const Lines commands = ftpCommands();
    for (const char* sent : {"APPE IMG_0001_1.JPG", "APPE img_0001.jpg", "APPE Moskva_1.jpg", "APPE Moskva.jpg", "APPE X_1.JPG",
                             "APPE x.jpg"})
        EXPECT_EQ(std::count(commands.begin(), commands.end(), sent), 1) << sent;
    const std::string local = test::readFile(folder.file("2026_12_09_09_05_07.txt"));
    EXPECT_NE(local.find("Sztuk:    1 Plik: IMG_0001_1.JPG" + std::string(26, ' ') + " Katalog: " + dirOf("F")),
              std::string::npos) << "the description names each photo as it was sent";
    EXPECT_NE(local.find("Plik: Moskva_1.jpg\r\n"), std::string::npos);
}

struct FailureCase {
    const char* what;
    std::function<void(test::ScriptedFtpServer&, test::ScriptedSmtpServer&)> script;
    std::string failure;
    bool localCopy;
    Lines uploaded;
    std::string detail;  // how the failure's detail begins: what the step concerned
};

TEST_F(SendOrderTest, EachFailureStopsTheLaterServerSteps)
{
    const FailureCase cases[] = {
        {"login", [](auto& f, auto&) { f.on("PASS", "530 Login incorrect"); },
         "Wystąpił błąd podczas logowania na serwer FTP.", false, {}, "Serwer: 127.0.0.1:"},
        {"order directory", [](auto& f, auto&) { f.once("MKD", "550 Exists"); },
         "Wystąpił błąd podczas zakładania katalogu na serwerze FTP.", false, {}, std::string("Katalog: ") + kOrder},
        {"sub-directory", [](auto& f, auto&) {
             f.on("MKD", [](test::ServerSocket& s, const std::string& name) {
                 s.reply(name.ends_with("_A_") ? "550 Denied" : "257 Created");
             });
         },
         "Wystąpił błąd podczas zakładania katalogu na serwerz FTP.", false, {"x.jpg"}, "Katalog: "},
        {"entering a sub-directory", [](auto& f, auto&) {
             f.on("CWD", [](test::ServerSocket& s, const std::string& name) {
                 s.reply(name.ends_with("_A_") ? "550 Denied" : "250 OK");
             });
         },
         "Wystąpił błąd podczas zmiany katalogu na serwerz FTP.", false, {"x.jpg"}, "Katalog: "},
        {"photo", [](auto& f, auto&) { f.refuseAppendOf("y.jpg"); },
         "Wystąpił błąd podczas wysyłania pliku na serwer FTP.", false, {"x.jpg"}, "Plik: "},
        {"back to the order directory", [](auto& f, auto&) { f.on("CDUP", "550 No"); },
         "Wystąpił błąd podczas zmiany katalogu na serwerze FTP.", true, {"x.jpg", "y.jpg"}, "Katalog: "},
        {"description", [](auto& f, auto&) { f.refuseAppendOf("Opis.Txt"); },
         "Wystąpił błąd podczas wysyłania pliku na serwer FTP.", true, {"x.jpg", "y.jpg"}, "Plik: "},
        {"e-mail", [](auto&, auto& m) {
             m.on("EHLO", "250 smtp");
             m.on("MAIL", "550 Nobody here");
         },
         "Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.", true, {"Opis.Txt", "x.jpg", "y.jpg"},
         "Serwer: 127.0.0.1:"},
        // Regression: a mail server that hung up after its greeting took no mail, and nothing said so.
        {"e-mail server gone after the greeting", [](auto&, auto& m) {
             m.on("EHLO", [](test::ServerSocket& s, const std::string&) {
                 s.reply("250 smtp");
                 s.close();
             });
         },
         "Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.", true, {"Opis.Txt", "x.jpg", "y.jpg"},
         "Serwer: 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder here;
        test::ScriptedFtpServer f;
        test::ScriptedSmtpServer m;
        c.script(f, m);
        Order o = order;
        o.programDir = here.path() + "/";
        o.ftp.port = f.port();
        o.mail.port = m.port();
        order::PhotoList list;
        for (const char* photo : {"x.jpg", "A/y.jpg"}) {
            const std::string path = here.file(photo);
            std::filesystem::create_directories(pathOf(path).parent_path());
            test::writeFile(path, "JPEG");
            list.append();
            list.setPlik(path);
            if (std::string(photo).find('/') != std::string::npos)
                list.setKat(folderPart(path));
            list.setNazwa(fileNamePart(path));
            list.setIlosc(1);
            list.post();
        }
        test::RecordingProgress shown;
        Regional run = Regional::polish();
        EXPECT_FALSE(SendOrder(o, list, clock, run, shown)) << "the order did not go through";
        f.waitUntilIdle();
        m.waitUntilIdle();

        EXPECT_EQ(shown.failures(), Lines{c.failure});
        ASSERT_EQ(shown.details.size(), 1u);
        EXPECT_TRUE(shown.details[0].starts_with(c.detail)) << shown.details[0];
        EXPECT_NE(shown.details[0].find('\n'), std::string::npos) << "the cause follows";
        EXPECT_EQ(std::filesystem::exists(here.file("2026_12_09_09_05_07.txt")), c.localCopy);
        Lines uploaded;
        for (const auto& [name, bytes] : f.files())
            uploaded.push_back(name);
        EXPECT_EQ(uploaded, c.uploaded);
        EXPECT_TRUE(m.messages().empty()) << "no mail tells of an order that did not go through";
        EXPECT_EQ(f.transcript().back(), "QUIT") << "the client always leaves";
        const bool loggedIn = std::string(c.what) != "login";
        EXPECT_EQ(std::count(shown.shown.begin(), shown.shown.end(), "status: Wylogowanie z serwera FTP"), loggedIn ? 1 : 0);
        EXPECT_EQ(std::count(shown.shown.begin(), shown.shown.end(), "status: Zapisuję informację o zamówieniu"), loggedIn ? 1 : 0);
    }
}

// The customer's stop comes from a wait (the window's hook): the order ends there, logged out,
// without a failure shown, a description or a mail.
TEST_F(SendOrderTest, AStopInAWaitEndsTheOrderLoggedOut)
{
    add("a.jpg", false, std::string(32 << 20, 'x'));
    add("b.jpg", false);
    ftp.stallDataConnection();
    bool stopped = false;
    const net::ScopedWaitHook customer([&] {
        const Lines heard = ftp.transcript();
        if (!stopped && std::find(heard.begin(), heard.end(), "APPE a.jpg") != heard.end()) {
            stopped = true;
            throw Cancelled();
        }
    });
    EXPECT_THROW(SendOrder(order, photos, clock, formats, progress), Cancelled);
    ftp.waitUntilIdle();
    EXPECT_EQ(progress.failures(), Lines{});
    EXPECT_EQ(ftp.transcript().back(), "QUIT");
    EXPECT_EQ(ftp.files().count("Opis.Txt"), 0u);
    EXPECT_TRUE(smtp.messages().empty());
}

// Regression: a stop while the server was asked the size of a photo it had confirmed left the photo
// unsent in the journal; the question to finish the order counted one photo too few, and the
// photo went again.
TEST_F(SendOrderTest, APhotoConfirmedAsTheCustomerStopsCountsAsSent)
{
    add("a.jpg", false);
    add("b.jpg", false);
    ftp.silentOn("SIZE");
    const net::ScopedWaitHook customer([&] {
        const Lines heard = ftp.transcript();
        if (std::find(heard.begin(), heard.end(), "SIZE a.jpg") != heard.end())
            throw Cancelled();
    });
    EXPECT_THROW(SendOrder(order, photos, clock, formats, progress), Cancelled);
    ftp.waitUntilIdle();
    const auto journal = readJournal(folder.file(".wysylka.ini"));
    ASSERT_TRUE(journal.has_value());
    EXPECT_TRUE(journal->photos[0].sent);
    EXPECT_FALSE(journal->photos[1].sent);
    EXPECT_NE(finishLeftOrderQuestion(*journal, false).find("(wysłano 1 z 2 zdjęć)"), std::string::npos);
}

// Regression for the pipe: opening it waited for a writer, and sending never ended.
// Regression: with several sessions, a photo gone since it was added was found only after every
// other photo had gone. It is found before the order directory is made.
TEST_F(SendOrderTest, APhotoThatIsNoLongerAFileStopsTheOrderBeforeAnythingIsSent)
{
    // Each change says whether the system could make it (Windows keeps no pipe in a folder).
    const std::pair<const char*, std::function<bool(const std::string&)>> changes[] = {
        {"deleted", [](const std::string& path) { return std::filesystem::remove(pathOf(path)); }},
        {"a named pipe", [](const std::string& path) { std::filesystem::remove(pathOf(path)); return test::makeNamedPipe(path); }},
        {"a directory", [](const std::string& path) { std::filesystem::remove(pathOf(path)); return std::filesystem::create_directory(pathOf(path)); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        test::TempFolder here;
        test::ScriptedFtpServer f;
        test::ScriptedSmtpServer m;
        Order o = order;
        o.programDir = here.path() + "/";
        o.ftp.port = f.port();
        o.mail.port = m.port();
        order::PhotoList list;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
            test::writeFile(here.file(name), "JPEG");
            list.append();
            list.setPlik(here.file(name));
            list.setNazwa(name);
            list.setIlosc(1);
            list.post();
        }
        if (!change(here.file("b.jpg")))
            continue;
        test::RecordingProgress shown;
        Regional run = Regional::polish();
        SendOrder(o, list, clock, run, shown);
        f.waitUntilIdle();
        EXPECT_EQ(f.transcript(), Lines{}) << "found before anything is sent";
        EXPECT_EQ(shown.failures(), Lines{"Wystąpił błąd podczas wysyłania pliku na serwer FTP."});
        ASSERT_EQ(shown.details.size(), 1u);
        EXPECT_EQ(shown.details[0].rfind("Plik: " + here.file("b.jpg") + "\n", 0), 0u) << shown.details[0];
        EXPECT_FALSE(std::filesystem::exists(here.file("2026_12_09_09_05_07.txt")));
        EXPECT_TRUE(m.messages().empty());
    }
}

TEST_F(SendOrderTest, ALocalCopyThatCannotBeWrittenLogsOutAndIsThrown)
{
    add("a.jpg", false);
    order.programDir = folder.file("missing") + "/";
    EXPECT_THROW(SendOrder(order, photos, clock, formats, progress), Error);
    ftp.waitUntilIdle();
    EXPECT_EQ(ftp.transcript().back(), "QUIT");
    EXPECT_EQ(ftp.files().count("Opis.Txt"), 0u);
    EXPECT_TRUE(smtp.messages().empty());
}

} // namespace
} // namespace fotozam::transmission

namespace fotozam::transmission {
namespace {

// An order whose connection breaks once the order directory exists.
class ResumeTest : public SendOrderTest {
protected:
    void SetUp() override
    {
        SendOrderTest::SetUp();
        for (int i = 0; i < 200000; ++i)
            photo += static_cast<char>('0' + i % 10);
    }

    // The lines the order showed, the statuses of waiting and the failures among them.
    Lines waits() const
    {
        Lines out;
        for (const std::string& line : progress.shown)
            if (line.find("Połączenie przerwane") != std::string::npos)
                out.push_back(line);
        return out;
    }

    long logins() const
    {
        const Lines all = ftp.transcript();
        return std::count_if(all.begin(), all.end(), [](const std::string& line) { return line.starts_with("USER "); });
    }

    std::string photo;
};

TEST_F(ResumeTest, APhotoCutShortGoesOnFromWhatTheServerHoldsInItsFolderDirectory)
{
    add("F/b.jpg", true, photo);
    add("a.jpg", false, "JPEG a");
    ftp.closeDuringTransfer();
    EXPECT_TRUE(send());
    EXPECT_EQ(progress.failures(), Lines{});
    EXPECT_EQ(ftp.files().at("b.jpg"), photo) << "whole, and once";
    EXPECT_EQ(ftp.files().at("a.jpg"), "JPEG a");
    EXPECT_EQ(smtp.messages().size(), 1u);
    EXPECT_EQ(waits(), Lines{"status: Połączenie przerwane — ponowna próba za 1 s (1 z 5)"});
    const auto wait = std::find(progress.shown.begin(), progress.shown.end(), waits().front());
    EXPECT_EQ(Lines(wait + 1, wait + 3), (Lines{"status: Logowanie do serwera FTP", "status: Zapisuję plik b.jpg na serwer"}))
        << "the line says again what goes on";

    // The bytes told go up to the order's whole, the part sent before the break counted once: they
    // go back once, to what the server holds when the photo goes on (the network took more than the
    // server kept).
    const std::uint64_t whole = photo.size() + 6;
    ASSERT_FALSE(progress.bytesTold.empty());
    int wentBack = 0;
    for (std::size_t i = 1; i < progress.bytesTold.size(); ++i) {
        wentBack += progress.bytesTold[i].sent < progress.bytesTold[i - 1].sent ? 1 : 0;
        EXPECT_EQ(progress.bytesTold[i].total, whole);
    }
    EXPECT_LE(wentBack, 1);
    EXPECT_EQ(progress.bytesTold.front().sent, 0u);
    EXPECT_EQ(progress.bytesTold.back().sent, whole);
    EXPECT_EQ(progress.bytesTold.back().photo, 2);
    EXPECT_EQ(progress.bytesTold.back().photos, 2);
    EXPECT_TRUE(std::any_of(progress.bytesTold.begin(), progress.bytesTold.end(),
                            [](const transmission::OrderBytes& told) { return told.waiting; }))
        << "the pause is told as a wait, not as a speed";
    EXPECT_FALSE(progress.bytesTold.back().waiting);

    const Lines all = ftp.transcript();
    const auto relogin = std::find(all.begin() + 1, all.end(), "USER scjsxrr");
    ASSERT_NE(relogin, all.end());
    Lines afterRelogin(relogin + 5, all.end());
    afterRelogin.erase(std::remove(afterRelogin.begin(), afterRelogin.end(), "PASV"), afterRelogin.end());
    EXPECT_EQ(Lines(afterRelogin.begin(), afterRelogin.begin() + 5),
              (Lines{std::string("CWD ") + kOrder, "CWD " + cp1250::fromUtf8(dirOf("F")), "SIZE b.jpg", "APPE b.jpg", "SIZE b.jpg"}));
}

// Without SIZE the directory's listing tells what the break left, and the photo goes on from there;
// where the listing is refused too, the part is deleted and the photo sent whole.
class ResumeWithoutSize : public ResumeTest, public testing::WithParamInterface<bool> {};

TEST_P(ResumeWithoutSize, ThePartTheListingShowsIsContinuedElseDeleted)
{
    const bool listed = GetParam();
    add("a.jpg", false, photo);
    ftp.on("SIZE", "502 Command not implemented");
    if (!listed)
        ftp.on("LIST", "502 Command not implemented");
    ftp.closeDuringTransfer();
    EXPECT_TRUE(send());
    EXPECT_EQ(ftp.files().at("a.jpg"), photo);
    const Lines all = ftp.transcript();
    EXPECT_EQ(std::count(all.begin(), all.end(), "DELE a.jpg"), listed ? 0 : 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "APPE a.jpg"), 2);
}

INSTANTIATE_TEST_SUITE_P(ListingGivenOrRefused, ResumeWithoutSize, testing::Bool());

// Where the part can be neither seen nor deleted, sending the whole would add to it.

TEST_F(ResumeTest, APartThatCannotBeDeletedFailsTheUploadWithBothCauses)
{
    add("a.jpg", false, photo);
    ftp.on("SIZE", "502 Command not implemented");
    ftp.on("LIST", "502 Command not implemented");
    ftp.on("DELE", "550 Permission denied");
    ftp.closeDuringTransfer();
    EXPECT_FALSE(send());
    EXPECT_EQ(progress.failures(), Lines{"Wystąpił błąd podczas wysyłania pliku na serwer FTP."});
    ASSERT_EQ(progress.details.size(), 1u);
    EXPECT_TRUE(progress.details[0].ends_with("\n550 Permission denied")) << progress.details[0];
    const std::string part = ftp.files().at("a.jpg");
    EXPECT_LT(part.size(), photo.size());
    EXPECT_EQ(part, photo.substr(0, part.size())) << "nothing added to the part";
    EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(ResumeTest, WhenEveryTryIsSpentTheStepFailsWithTheFirstCause)
{
    add("a.jpg", false, photo);
    ftp.on("APPE", [](test::ServerSocket& session, const std::string&) { session.close(); });
    EXPECT_FALSE(send());
    EXPECT_EQ(progress.failures(), Lines{"Wystąpił błąd podczas wysyłania pliku na serwer FTP."});
    EXPECT_EQ(logins(), 6) << "the first login and five more";
    EXPECT_EQ(waits().size(), 5u);
    EXPECT_EQ(waits().back(), "status: Połączenie przerwane — ponowna próba za 1 s (5 z 5)");
    EXPECT_TRUE(smtp.messages().empty());
}

// Regression: a network gone silent mid-order was reported after 427 s, every try waiting its whole
// time. The tries as a whole give up once nothing has moved for the allowance, naming the first cause.
TEST_F(ResumeTest, ASilentServerEndsTheTriesOnceNothingHasMovedForTheAllowance)
{
    add("a.jpg", false, photo);
    order.ftp.replyTimeout = std::chrono::milliseconds(300);
    order.giveUpAfter = std::chrono::seconds(1);
    ftp.on("APPE", [](test::ServerSocket&, const std::string&) {});
    EXPECT_FALSE(send());
    EXPECT_EQ(progress.failures(), Lines{"Wystąpił błąd podczas wysyłania pliku na serwer FTP."});
    EXPECT_LT(logins(), 6) << "not every try: each waited 300 ms of an allowance of 1 s";
    ASSERT_EQ(progress.details.size(), 1u);
    EXPECT_EQ(progress.details[0].rfind("Plik: " + folder.file("photos/a.jpg") + "\nNo reply from the server within 300 ms", 0), 0u)
        << progress.details[0];
}

// The program's own pauses and allowance, on the sessions' time: every pause is waited out in
// seconds told on the status line, and no test waits for them.
TEST_F(ResumeTest, EachPauseCountsItsSecondsDownBeforeTheNextTry)
{
    test::SteppedTime time;
    order.time = &time;
    order.retryPauses = kRetryPauses;
    add("a.jpg", false, photo);
    ftp.on("APPE", [](test::ServerSocket& session, const std::string&) { session.close(); });
    EXPECT_FALSE(send());
    EXPECT_EQ(logins(), 6);
    EXPECT_EQ(time.paused(), std::chrono::seconds(2 + 5 + 10 + 20 + 30));
    const Lines counted = waits();
    ASSERT_EQ(counted.size(), 67u) << "one line a second";
    EXPECT_EQ(counted.front(), "status: Połączenie przerwane — ponowna próba za 2 s (1 z 5)");
    EXPECT_EQ(counted[2], "status: Połączenie przerwane — ponowna próba za 5 s (2 z 5)");
    EXPECT_EQ(counted.back(), "status: Połączenie przerwane — ponowna próba za 1 s (5 z 5)");
}

// A server that stays silent a minute at every try: the second try still fits the allowance of
// 150 s, the third would not, so the order gives up at 187 s, not after every pause.
TEST_F(ResumeTest, TheTriesGiveUpOnceNothingHasMovedForTheAllowance)
{
    test::SteppedTime time;
    order.time = &time;
    order.retryPauses = kRetryPauses;
    add("a.jpg", false, photo);
    ftp.on("APPE", [&time](test::ServerSocket& session, const std::string&) {
        time.advance(std::chrono::seconds(60));
        session.close();
    });
    EXPECT_FALSE(send());
    EXPECT_EQ(logins(), 3);
    EXPECT_EQ(time.paused(), std::chrono::seconds(2 + 5));
    EXPECT_EQ(progress.failures(), Lines{"Wystąpił błąd podczas wysyłania pliku na serwer FTP."});
}

TEST_F(ResumeTest, ARefusalAtTheNewLoginEndsTheTriesAtOnce)
{
    add("a.jpg", false, photo);
    int passwords = 0;
    ftp.on("PASS", [&passwords](test::ServerSocket& session, const std::string&) {
        session.reply(++passwords == 1 ? "230 Logged in" : "530 Login incorrect");
    });
    ftp.closeDuringTransfer();
    EXPECT_FALSE(send());
    EXPECT_EQ(logins(), 2);
    ASSERT_EQ(progress.details.size(), 1u);
    EXPECT_TRUE(progress.details[0].ends_with("\n530 Login incorrect")) << progress.details[0];
}

TEST_F(ResumeTest, TheServerClosingTheSessionIsRiddenOutBeforeTheOrderDirectoryIsNot)
{
    add("F/b.jpg", true, "JPEG b");
    ftp.once("CWD", "250 Directory changed");
    ftp.once("CWD", "421 Service not available, closing control connection");
    EXPECT_TRUE(send()) << "421 on entering the folder directory";
    EXPECT_EQ(waits().size(), 1u);

    ftp.once("MKD", "421 Service not available, closing control connection");
    progress = {};
    EXPECT_FALSE(send()) << "before the order directory exists, as designed";
    EXPECT_EQ(progress.failures(), Lines{"Wystąpił błąd podczas zakładania katalogu na serwerze FTP."});
    EXPECT_EQ(waits(), Lines{});
}

// What a stop, a failure or a crash leaves: the journal, from which the order is finished or dropped.
class JournalTest : public ResumeTest {
protected:
    std::string journalFile() const { return folder.file(".wysylka.ini"); }
    OrderJournal journal() const
    {
        const auto read = readJournal(journalFile());
        EXPECT_TRUE(read.has_value());
        return read.value_or(OrderJournal{});
    }
    Lines sinceLastLogin() const
    {
        const Lines all = ftp.transcript();
        const auto last = std::find(all.rbegin(), all.rend(), "USER scjsxrr");
        return Lines(last.base() + 4, all.end());
    }
};

TEST_F(JournalTest, AnOrderThatFailedIsFinishedIntoItsDirectoryWithOneDescriptionAndOneMail)
{
    add("a.jpg", false, "JPEG a");
    add("F/b.jpg", true, photo);
    add("c.jpg", false, "JPEG c");
    ftp.refuseAppendOf("b.jpg");
    EXPECT_FALSE(send());
    const OrderJournal left = journal();
    EXPECT_EQ(left.photosSent(), 1);
    EXPECT_EQ(left.underWay, std::vector<int>{2});
    EXPECT_EQ(left.orderDirectory, kOrder);

    ftp.refuseAppendOf("");
    progress = {};
    EXPECT_TRUE(ResumeOrder(order, left, clock, progress));
    ftp.waitUntilIdle();
    smtp.waitUntilIdle();
    EXPECT_EQ(progress.failures(), Lines{});
    const auto files = ftp.files();
    EXPECT_EQ(files.at("a.jpg"), "JPEG a");
    EXPECT_EQ(files.at("b.jpg"), photo);
    EXPECT_EQ(files.at("c.jpg"), "JPEG c");
    EXPECT_EQ(files.at("Opis.Txt"), cp1250::fromUtf8(left.description));
    EXPECT_EQ(smtp.messages().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(journalFile())) << "gone once the order went through";
    const Lines resumed = sinceLastLogin();
    EXPECT_EQ(std::count(resumed.begin(), resumed.end(), std::string("MKD ") + kOrder), 0) << "the same directory";
    EXPECT_EQ(std::count(resumed.begin(), resumed.end(), "APPE a.jpg"), 0) << "a photo that is there is not sent again";
}

TEST_F(JournalTest, APhotoThatChangedSinceItsPartWentIsSentWholeAfterADelete)
{
    add("a.jpg", false, photo);
    order.retryPauses = {};
    ftp.closeDuringTransfer();
    EXPECT_FALSE(send());
    EXPECT_EQ(journal().underWay, std::vector<int>{1});

    std::string edited = photo;
    edited[0] = 'X';
    edited += "more";
    test::writeFile(photos.record(0).Plik, edited);
    EXPECT_TRUE(ResumeOrder(order, journal(), clock, progress));
    ftp.waitUntilIdle();
    EXPECT_EQ(ftp.files().at("a.jpg"), edited);
    const Lines resumed = sinceLastLogin();
    EXPECT_EQ(std::count(resumed.begin(), resumed.end(), "DELE a.jpg"), 1);
}

// A phone photo's order broken off during its transfer, then taken up again; whether its JPEG copy
// was gone meanwhile. A copy kept with the journal is sent as it was made; one made anew may differ
// from the part on the server, so that part is deleted and the copy sent whole.
class PhoneJournalTest : public JournalTest {
protected:
    void breakOffAndTakeUpAgain(bool copyGone)
    {
        add("IMG_0003.heic", false, test::heicFile(test::photoPattern(320, 240)));
        order.retryPauses = {};
        ftp.closeDuringTransfer();
        EXPECT_FALSE(send());
        ASSERT_EQ(jpegCopiesIn(folder.path()).size(), 1u) << "kept with the journal";
        const std::string copy = folder.file(jpegCopiesIn(folder.path()).front());
        const std::string began = test::readFile(copy);
        if (copyGone)
            std::filesystem::remove(copy);

        progress = {};
        EXPECT_TRUE(ResumeOrder(order, journal(), clock, progress));
        ftp.waitUntilIdle();
        EXPECT_EQ(ftp.files().at("IMG_0003.jpg"), began);
        const Lines resumed = sinceLastLogin();
        EXPECT_EQ(std::count(resumed.begin(), resumed.end(), "DELE IMG_0003.jpg"), copyGone ? 1 : 0);
        EXPECT_EQ(std::count(progress.shown.begin(), progress.shown.end(), "status: Przygotowuję zdjęcia do wysłania"),
                  copyGone ? 1 : 0);
        EXPECT_EQ(jpegCopiesIn(folder.path()), Lines{});
    }
};

TEST_F(PhoneJournalTest, AKeptCopyIsContinued) { breakOffAndTakeUpAgain(false); }
TEST_F(PhoneJournalTest, ACopyMadeAnewIsSentWhole) { breakOffAndTakeUpAgain(true); }

// On 10x15 paper: a 4:3 JPEG filled (cut without decoding), a 4:3 PNG whole on white, a 3:2 JPEG as
// it is, a 4:3 JPEG in a frame of the customer's own. An order broken off and taken up again sends
// the very copies it began with.
TEST_F(JournalTest, PhotosFittedToThePaperArriveInItsShapeAndATakenUpOrderSendsTheSameBytes)
{
    order.paperShape = "10,2x15,2";
    const std::string landscape = test::jpegFile(test::photoPattern(320, 240));
    const std::string print = test::jpegFile(test::photoPattern(300, 200));
    add("fill.jpg", false, landscape);
    add("whole.png", false, test::pngFile(test::photoPattern(320, 240)));
    add("print.jpg", false, print);
    add("own.jpg", false, landscape);
    order::PhotoFit whole;
    whole.fill = order::PaperFill::WholePhoto;
    photos.changeFit(1, whole);
    const double aspect = 15.2 / 10.2;
    photos.changeFit(3, order::withOwnFrame({}, {40, 100, 160, 107}, {320, 240}, aspect));
    order.retryPauses = {};
    ftp.closeDuringTransfer();
    EXPECT_FALSE(send());
    EXPECT_EQ(journal().paperShape, "10,2x15,2");
    std::map<int, std::string> began;
    for (const int number : {1, 2, 4})
        began[number] = test::readFile(jpegCopyPath(order.programDir, journal().stem, number));
    EXPECT_EQ(jpegCopiesIn(folder.path()).size(), 3u) << "the 3:2 photo goes as it is";

    progress = {};
    EXPECT_TRUE(ResumeOrder(order, journal(), clock, progress));
    ftp.waitUntilIdle();
    EXPECT_EQ(progress.failures(), Lines{});
    const auto files = ftp.files();
    EXPECT_TRUE(files.at("print.jpg") == print);
    EXPECT_TRUE(files.at("fill.jpg") == began[1]);
    EXPECT_TRUE(files.at("whole.jpg") == began[2]);
    EXPECT_TRUE(files.at("own.jpg") == began[4]);
    const auto sizeOf = [&](const std::string& name) {
        const test::DecodedJpeg jpeg = test::readJpeg(files.at(name));
        return std::pair{jpeg.pixels.width, jpeg.pixels.height};
    };
    EXPECT_EQ(sizeOf("fill.jpg"), std::pair(320, 215));
    EXPECT_EQ(sizeOf("whole.jpg"), std::pair(358, 240));
    EXPECT_EQ(sizeOf("own.jpg"), std::pair(160, 107));
}

TEST_F(JournalTest, NoJournalBeforeTheOrderDirectoryExists)
{
    add("a.jpg", false);
    ftp.on("PASS", "530 Login incorrect");
    EXPECT_FALSE(send());
    ftp.on("PASS", "230 Logged in");
    ftp.once("MKD", "550 Denied");
    EXPECT_FALSE(send());
    EXPECT_FALSE(std::filesystem::exists(journalFile())) << "nothing on the server to finish";
}

TEST_F(JournalTest, AMailTakenBeforeAFailedGoodbyeIsNotSentAgain)
{
    add("a.jpg", false);
    smtp.closeOn("QUIT");
    EXPECT_FALSE(send()) << "the goodbye's failure is shown, as designed";
    EXPECT_TRUE(journal().mailSent);
    progress = {};
    EXPECT_TRUE(ResumeOrder(order, journal(), clock, progress));
    smtp.waitUntilIdle();
    EXPECT_EQ(smtp.messages().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(journalFile()));
}

TEST_F(JournalTest, DroppingRemovesWhatTheOrderPutOnTheServerAndTheJournal)
{
    add("a.jpg", false);
    add("F/b.jpg", true);
    add("c.jpg", false);
    ftp.refuseAppendOf("c.jpg");
    EXPECT_FALSE(send());
    ftp.on("DELE", "250 Deleted");
    ftp.on("RMD", "250 Removed");
    EXPECT_TRUE(DropOrder(order, journal(), progress));
    ftp.waitUntilIdle();
    const std::string folderDirectory = cp1250::fromUtf8(dirOf("F"));
    EXPECT_EQ(sinceLastLogin(), (Lines{std::string("CWD ") + kOrder, "DELE a.jpg", "DELE c.jpg", "DELE Opis.Txt",
                                       "CWD " + folderDirectory, "DELE b.jpg", "CDUP", "RMD " + folderDirectory, "CDUP",
                                       std::string("RMD ") + kOrder, "QUIT"}));
    EXPECT_FALSE(std::filesystem::exists(journalFile()));
}

// A server whose SIZE after a photo's 226 differs from the photo: the photo is deleted and sent whole
// once more; a server that differs again fails the order, naming the photo, and never says "sent".
// Regression: a server holding 50,000 bytes more than it said left the photo 50,000 bytes short.
TEST_F(ResumeTest, APhotoTheServerHoldsOtherwiseThanSentIsSentOnceMoreOrFailsTheOrder)
{
    const struct {
        const char* what;
        long long lie;   // bytes added to the true size
        int lies;        // how many SIZE replies lie
        bool sent;
    } cases[] = {
        {"more once", 50000, 1, true},
        {"fewer once", -50000, 1, true},
        {"more always", 50000, 1000, false},
        {"fewer always", -50000, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedFtpServer server;
        test::ScriptedSmtpServer mail;
        Order lying = test::exampleOrder(server.port(), mail.port(), folder.path() + "/", std::chrono::milliseconds(3000));
        int lies = c.lies;
        server.on("SIZE", [&](test::ServerSocket& session, const std::string& name) {
            const auto files = server.files();
            const auto held = static_cast<long long>(files.count(name) ? files.at(name).size() : 0);
            session.reply("213 " + std::to_string(name == "a.jpg" && lies-- > 0 ? held + c.lie : held));
        });
        order::PhotoList list;
        test::writeFile(folder.file("a.jpg"), photo);
        list.append();
        list.setPlik(folder.file("a.jpg"));
        list.setNazwa("a.jpg");
        list.setIlosc(1);
        list.post();
        test::RecordingProgress shown;
        Regional run = Regional::polish();
        EXPECT_EQ(SendOrder(lying, list, clock, run, shown), c.sent);
        server.waitUntilIdle();
        mail.waitUntilIdle();
        EXPECT_EQ(server.files().at("a.jpg"), photo) << "whole, and once";
        const Lines all = server.transcript();
        EXPECT_EQ(std::count(all.begin(), all.end(), "DELE a.jpg"), 1) << "deleted and sent whole once more, once";
        if (c.sent)
            continue;
        EXPECT_EQ(shown.failures(), Lines{"Wystąpił błąd podczas wysyłania pliku na serwer FTP."});
        ASSERT_EQ(shown.details.size(), 1u);
        EXPECT_NE(shown.details[0].find("Plik: " + folder.file("a.jpg")), std::string::npos) << shown.details[0];
        EXPECT_EQ(server.files().count("Opis.Txt"), 0u);
        EXPECT_TRUE(mail.messages().empty());
    }
}

// Regression: a 550 to SIZE read as "0 bytes held": the part a break left stayed, and the whole photo
// went after it. A 550 is "not known": the part is deleted and the photo sent whole.
TEST_F(ResumeTest, ASizeRefusedWith550DeletesThePartAndSendsThePhotoWhole)
{
    add("a.jpg", false, photo);
    ftp.closeDuringTransfer();
    ftp.once("SIZE", "550 SIZE not allowed");
    EXPECT_TRUE(send());
    EXPECT_EQ(ftp.files().at("a.jpg"), photo);
}

// Regression: on a server without SIZE, a break before the photo's APPE made every later try delete a
// file that was never there, and the delete's 550 failed the order.
TEST_F(ResumeTest, WithoutSizeABreakBeforeThePhotoBeganSendsItWholeWithoutADelete)
{
    add("a.jpg", false, photo);
    ftp.on("FEAT", "211-Features:\r\n PASV\r\n211 End");
    ftp.on("SIZE", "502 Command not implemented");
    ftp.closeOn("PASV");
    EXPECT_TRUE(send());
    EXPECT_EQ(ftp.files().at("a.jpg"), photo);
    const Lines all = ftp.transcript();
    EXPECT_EQ(std::count(all.begin(), all.end(), "DELE a.jpg"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "SIZE a.jpg"), 0) << "nothing to ask a server that cannot tell";
}

// Regression: a journal restored from an older copy (a backup, a copied folder) made the resume
// append whole photos onto complete ones, with or without SIZE. An order taken up again asks about
// every photo first: its size, or the directory's listing.
class OlderJournal : public JournalTest, public testing::WithParamInterface<bool> {};

TEST_P(OlderJournal, SendsNothingTwice)
{
    if (!GetParam())
        ftp.on("SIZE", "502 Command not implemented");
    add("a.jpg", false, "JPEG a");
    add("F/b.jpg", true, photo);
    Regional run = Regional::polish();
    test::RecordingProgress planning;
    const OrderJournal stale = PlanOrder(order, photos, clock, run, planning);
    ASSERT_TRUE(SendPlannedOrder(order, stale, clock, progress));
    ASSERT_FALSE(std::filesystem::exists(journalFile()));

    EXPECT_TRUE(wasSent(folder.path() + "/", stale)) << "the order that went is recorded";

    progress = {};
    EXPECT_TRUE(ResumeOrder(order, stale, clock, progress));
    ftp.waitUntilIdle();
    EXPECT_EQ(progress.failures(), Lines{});
    const auto files = ftp.files();
    EXPECT_EQ(files.at("a.jpg"), "JPEG a");
    EXPECT_EQ(files.at("b.jpg"), photo);
    EXPECT_EQ(files.at("Opis.Txt"), cp1250::fromUtf8(stale.description));
    const Lines resumed = sinceLastLogin();
    EXPECT_EQ(std::count_if(resumed.begin(), resumed.end(), [](const std::string& line) { return line.starts_with("APPE"); }), 0)
        << "every photo and the description were there whole";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSize, OlderJournal, testing::Bool());

// Regression: on a server without SIZE, a break before a photo's APPE made every resume delete a
// file that was never made, and the delete's 550 failed the order for good. Whatever SIZE and DELE
// answer and wherever the break fell, the order taken up again ends with the photo whole, once.
struct BreakAndAnswers {
    const char* size;  // the SIZE reply; "" for the file's true size
    const char* remove;  // the DELE reply; "" for a delete that works
    enum { BeforeAppend, InTheData, AfterTheConfirmation } left;
};

std::string nameOfCase(const testing::TestParamInfo<BreakAndAnswers>& info)
{
    static constexpr const char* kLeft[] = {"BeforeAppend", "InTheData", "AfterTheConfirmation"};
    const auto code = [](const char* reply) { return *reply ? std::string(reply, 3) : std::string("Works"); };
    return "Size" + code(info.param.size) + "Dele" + code(info.param.remove) + kLeft[info.param.left];
}

class ResumeAfterBreak : public JournalTest, public testing::WithParamInterface<BreakAndAnswers> {};

TEST_P(ResumeAfterBreak, ThePhotoEndsWholeOnce)
{
    const BreakAndAnswers c = GetParam();
    add("a.jpg", false, photo);
    Regional run = Regional::polish();
    test::RecordingProgress planning;
    OrderJournal left = PlanOrder(order, photos, clock, run, planning);
    left.markUnderWay(1);
    if (c.left != BreakAndAnswers::BeforeAppend)
        ftp.hold("/" + std::string(kOrder) + "/a.jpg", c.left == BreakAndAnswers::InTheData ? photo.substr(0, 70000) : photo);
    if (*c.size)
        ftp.on("SIZE", c.size);
    if (*c.remove)
        ftp.on("DELE", c.remove);

    EXPECT_TRUE(ResumeOrder(order, left, clock, progress));
    ftp.waitUntilIdle();
    smtp.waitUntilIdle();
    EXPECT_EQ(progress.failures(), Lines{});
    EXPECT_EQ(ftp.files().at("a.jpg"), photo);
    EXPECT_EQ(smtp.messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    SizeDeleteAndBreak, ResumeAfterBreak,
    testing::ValuesIn([] {
        std::vector<BreakAndAnswers> cases;
        for (const char* size : {"", "550 Could not get file size", "502 Command not implemented"})
            for (const char* remove : {"", "550 Permission denied"})
                for (const auto left : {BreakAndAnswers::BeforeAppend, BreakAndAnswers::InTheData, BreakAndAnswers::AfterTheConfirmation})
                    cases.push_back({size, remove, left});
        return cases;
    }()),
    nameOfCase);

// A journal whose order directory is not on the server cannot be finished: it is said, and the
// journal is set aside rather than offered again.
TEST_F(JournalTest, AnOrderNoLongerOnTheServerIsReportedAndSetAside)
{
    add("a.jpg", false, "JPEG a");
    Regional run = Regional::polish();
    test::RecordingProgress planning;
    const OrderJournal left = PlanOrder(order, photos, clock, run, planning);
    writeJournal(journalFile(), left);
    ftp.once("CWD", "550 No such directory");
    EXPECT_FALSE(ResumeOrder(order, left, clock, progress));
    ftp.waitUntilIdle();
    EXPECT_EQ(progress.failures(), Lines{"Poprzedniego zamówienia nie ma już na serwerze FTP, więc nie można go dokończyć. "
                                         "Zamówienie trzeba wysłać ponownie."});
    EXPECT_EQ(ftp.files().count("a.jpg"), 0u);
    EXPECT_FALSE(std::filesystem::exists(journalFile()));
    EXPECT_TRUE(std::filesystem::exists(journalFile() + "." + left.orderDirectory + ".odlozone"));
    EXPECT_EQ(ftp.transcript().back(), "QUIT");
}

} // namespace
} // namespace fotozam::transmission
