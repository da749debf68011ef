#include "ui/ProgressWindow.h"

#include "common/Error.h"
#include "net/FtpClient.h"
#include "support/QtPrinting.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace fotozam::ui {
namespace {

using test::ShownMessage;
using transmission::Progress;

class ProgressWindowTest : public ::testing::Test {
protected:
    // Shows the window modally, as the send button does, and returns once it has closed.
    void run(std::function<bool(Progress&)> sendOrder)
    {
        ProgressWindow window({dialogs, "fotozam", photos, std::move(sendOrder)});
        windowPointer = &window;
        QTimer::singleShot(300, [&] {
            atStart = {window.findChild<QLabel*>("Label1")->text(), window.findChild<QProgressBar*>("PB")->value()};
        });
        clock.start();
        window.exec();
        closedAfter = clock.elapsed();
        windowPointer = nullptr;
    }

    test::ScriptedDialogs dialogs;
    order::PhotoList photos;
    QElapsedTimer clock;
    ProgressWindow* windowPointer = nullptr;
    std::pair<QString, int> atStart;
    qint64 closedAfter = 0;
};

TEST_F(ProgressWindowTest, RunsTheOrderOnceAfterASecondAndClosesAtTheNextTick)
{
    int runs = 0;
    qint64 startedAfter = 0;
    QString shownDuringTheRun;
    run([&](Progress& progress) {
        ++runs;
        startedAfter = clock.elapsed();
        progress.resetBar(2);
        progress.fileStatus("Zapisuję plik a.jpg na serwer");
        shownDuringTheRun = windowPointer->findChild<QLabel*>("Label1")->text();
        EXPECT_EQ(windowPointer->findChild<QProgressBar*>("PB")->value(), 1);
        // Ticks that come while the order goes out are turned away.
        QEventLoop wait;
        QTimer::singleShot(1500, &wait, &QEventLoop::quit);
        wait.exec();
        progress.failure("Wystąpił błąd podczas wysyłania pliku na serwer FTP.", "Plik: /home/ola/a.jpg\n550 Brak miejsca");
        return false;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(atStart, std::make_pair(QString("FTP"), 0)) << "until the first tick";
    EXPECT_GE(startedAfter, 900);
    EXPECT_EQ(shownDuringTheRun, "Zapisuję plik a.jpg na serwer");
    EXPECT_GE(closedAfter, startedAfter + 1500);
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{ShownMessage::Box, "", "Wystąpił błąd podczas wysyłania pliku na serwer FTP.",
                                          order::MessageIcon::Error}}));
    EXPECT_EQ(dialogs.details, std::vector<std::string>{"Plik: /home/ola/a.jpg\n550 Brak miejsca"})
        << "the file and the server's reply wait behind the box's details";
}

// Regression: after a complete order the window just vanished, and a customer unsure whether it went
// sent it a second time.
TEST_F(ProgressWindowTest, AnOrderThatWentThroughSaysSo)
{
    run([](Progress&) { return true; });
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{ShownMessage::Box, "", "Zamówienie zostało wysłane.", order::MessageIcon::Information}}));
}

TEST_F(ProgressWindowTest, AnErrorTheOrderDoesNotHandleIsReportedAndTheWindowStillCloses)
{
    bool ran = false;
    run([&](Progress&) -> bool {
        ran = true;
        throw Error("Cannot create file /x/2026_12_09_09_05_07.txt");
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{ShownMessage::Box, "fotozam", "Cannot create file /x/2026_12_09_09_05_07.txt.",
                                          order::MessageIcon::Error}}));
    EXPECT_LT(closedAfter, 4000) << "closed at the next tick";
}

// Regression: every network wait blocked the window, which was not repainted and which the desktop
// offered to kill. Now the event loop turns while a photo is stuck on its way.
TEST_F(ProgressWindowTest, TheWindowsStayAliveWhileTheServerTakesNothing)
{
    test::ScriptedFtpServer ftp;
    test::TempFolder folder;
    test::writeFile(folder.file("a.jpg"), std::string(32 << 20, 'x'));
    int turnsDuringTheUpload = 0;
    run([&](Progress&) {
        net::FtpClient client({.host = "127.0.0.1", .port = ftp.port(), .user = "u", .password = "p",
                               .replyTimeout = std::chrono::milliseconds(1000)});
        client.connect();
        ftp.stallDataConnection();
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] { ++turnsDuringTheUpload; });
        turns.start(10);
        EXPECT_THROW(client.append(folder.file("a.jpg")), Error);
        client.disconnect();
        return false;
    });
    EXPECT_GE(turnsDuringTheUpload, 10) << "a blocked wait would have given none";
}

TEST_F(ProgressWindowTest, IsTheDesignedSmallFramelessWindow)
{
    ProgressWindow window({dialogs, "fotozam", photos, [](Progress&) { return true; }});
    EXPECT_EQ(window.size(), QSize(278, 37));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.findChild<QFrame*>("Bevel1")->geometry(), QRect(0, 0, 278, 25));
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->geometry(), QRect(2, 3, 272, 20));
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window.findChild<QProgressBar*>("PB")->geometry(), QRect(0, 25, 278, 12));
}

} // namespace
} // namespace fotozam::ui
