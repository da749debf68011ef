#include "ui/ProgressWindow.h"

#include "common/Error.h"
#include "net/FtpClient.h"
#include "support/QtPrinting.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"
#include "support/TempFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>

namespace fotozam::ui {
namespace {

using test::ShownMessage;
using transmission::Progress;

class ProgressWindowTest : public ::testing::Test {
protected:
    // Shows the window modally, as the send button does, and returns once it has closed. What the
    // window showed is recorded before the order starts.
    void run(std::function<bool(Progress&)> sendOrder)
    {
        ProgressWindow window({dialogs, "fotozam", photos, std::move(sendOrder)});
        windowPointer = &window;
        QTimer::singleShot(0, [&] {
            atStart = {window.findChild<QLabel*>("Label1")->text(), window.findChild<QProgressBar*>("PB")->value()};
        });
        window.exec();
        windowPointer = nullptr;
    }

    test::ScriptedDialogs dialogs;
    order::PhotoList photos;
    ProgressWindow* windowPointer = nullptr;
    std::pair<QString, int> atStart;
};

TEST_F(ProgressWindowTest, RunsTheOrderOnceAsSoonAsItIsShownAndClosesAfterIt)
{
    std::atomic<int> runs = 0;
    QString shownDuringTheRun;
    int barDuringTheRun = -1;
    bool openDuringTheRun = false;
    std::latch looked(1);
    std::latch fileStatusShown(1);
    QTimer::singleShot(0, [&] {
        // Once the order's line has come through the event loop, while the order still goes out.
        QTRY_VERIFY(windowPointer->findChild<QLabel*>("Label1")->text() != "FTP");
        shownDuringTheRun = windowPointer->findChild<QLabel*>("Label1")->text();
        barDuringTheRun = windowPointer->findChild<QProgressBar*>("PB")->value();
        openDuringTheRun = windowPointer->isVisible();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(windowPointer)->text(QAccessible::Name), "Wysyłanie zamówienia")
            << "a screen reader names it for what it shows";
        looked.count_down();
    });
    run([&](Progress& progress) {
        ++runs;
        progress.resetBar(2);
        progress.fileStatus("Zapisuję plik a.jpg na serwer");
        // The window's timers that come while the order goes out start nothing.
        looked.wait();
        progress.failure("Wystąpił błąd podczas wysyłania pliku na serwer FTP.", "Plik: /home/ola/a.jpg\n550 Brak miejsca");
        return false;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(atStart, std::make_pair(QString("FTP"), 0)) << "until the order starts";
    EXPECT_EQ(shownDuringTheRun, "Zapisuję plik a.jpg na serwer");
    EXPECT_EQ(barDuringTheRun, 1);
    EXPECT_TRUE(openDuringTheRun) << "the window stays while the order goes out";
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{ShownMessage::Box, "", "Wystąpił błąd podczas wysyłania pliku na serwer FTP.",
                                          order::MessageIcon::Error}}));
    EXPECT_EQ(dialogs.details, std::vector<std::string>{"Plik: /home/ola/a.jpg\n550 Brak miejsca"})
        << "the file and the server's reply wait behind the box's details";
}

// Regression: Qt shows a restored window again, and the window's show started the order again: a
// second order thread over the running one (the program ended), or, while the success box was open,
// the whole order a second time (a second order directory, a second mail).
TEST_F(ProgressWindowTest, ShowingTheWindowAgainNeverStartsTheOrderAgain)
{
    std::atomic<int> runs = 0;
    std::latch restored(1);
    const auto minimiseAndRestoreFiveTimes = [&] {
        for (int i = 0; i < 5; ++i) {
            QShowEvent shownAgain;
            QApplication::sendEvent(windowPointer, &shownAgain);
            // A timer started by the show would fire here.
            QCoreApplication::processEvents();
        }
    };
    QTimer::singleShot(0, [&] {
        QTRY_COMPARE(runs.load(), 1);
        minimiseAndRestoreFiveTimes();
        restored.count_down();
    });
    dialogs.whileABoxIsOpen = minimiseAndRestoreFiveTimes;
    run([&](Progress&) {
        ++runs;
        restored.wait();
        return true;
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dialogs.messages,
              (std::vector<ShownMessage>{{ShownMessage::Box, "", "Zamówienie zostało wysłane.", order::MessageIcon::Information}}));
}

// A stop or a failure that leaves the order kept for the next send says so.
TEST_F(ProgressWindowTest, AnOrderThatDidNotGoThroughSaysWhetherItWasKept)
{
    const std::string kept = "Zamówienie nie zostało wysłane do końca. To, co już wysłano, zostało zachowane: przy "
                             "następnym wysyłaniu program zaproponuje dokończenie zamówienia.";
    const std::string stoppedAndKept = "Wysyłanie zamówienia zostało przerwane. To, co już wysłano, zostało zachowane: przy "
                                       "następnym wysyłaniu program zaproponuje dokończenie zamówienia.";
    struct Case {
        bool stopped;
        bool orderKept;
        std::vector<std::string> shown;
    };
    for (const Case& c : {Case{false, true, {kept}}, Case{false, false, {}}, Case{true, true, {stoppedAndKept}},
                          Case{true, false, {}}}) {
        test::ScriptedDialogs seen;
        ProgressWindow window({seen, "fotozam", photos,
                               [&](Progress&) -> bool {
                                   if (c.stopped)
                                       throw transmission::Cancelled();
                                   return false;
                               },
                               {}, [&] { return c.orderKept; }});
        window.exec();
        std::vector<std::string> shown;
        for (const ShownMessage& message : seen.messages)
            shown.push_back(message.text);
        EXPECT_EQ(shown, c.shown) << "stopped " << c.stopped << ", kept " << c.orderKept;
    }
}

// What the status line painted, and when: every paint of the label.
class PaintedLines : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit PaintedLines(QLabel* label) : label_(label) { label->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && (lines.empty() || lines.back().first != label_->text()))
            lines.emplace_back(label_->text(), Clock::now());
        return false;
    }

    std::vector<std::pair<QString, Clock::time_point>> lines;  // each text when first painted

private:
    QLabel* label_;
};

// The status lines as an order gives them, all at once while the window's thread is busy: the order
// never waits for a line (it gives them all while the window cannot take one), and the window shows
// every line it shows for 100 ms at least, in the order's order, the last one included, skipping
// those overtaken meanwhile.
TEST_F(ProgressWindowTest, TheOrderDoesNotWaitForTheLinesAndEachShownLineStays100Ms)
{
    using Clock = PaintedLines::Clock;
    const std::vector<QString> order = {
        "Sprawdzanie poprawności nazw", "Logowanie do serwera FTP", "Zakładam katalog roboczy",
        "Zapisuję plik 1.jpg na serwer", "Zapisuję plik 2.jpg na serwer", "Zapisuję plik 3.jpg na serwer",
        "Zapisuję plik 4.jpg na serwer", "Zapisuję plik 5.jpg na serwer", "Zapisuję informację o zamówieniu",
        "Wylogowanie z serwera FTP"};
    std::latch windowBusy(1);
    std::promise<void> linesGiven;
    bool givenWhileBusy = false;
    ProgressWindow* shown = nullptr;
    ProgressWindow window({dialogs, "fotozam", photos, [&](Progress& progress) {
                               // The window's thread waits until the order has given every line.
                               QMetaObject::invokeMethod(shown, [&] {
                                   windowBusy.count_down();
                                   givenWhileBusy = linesGiven.get_future().wait_for(std::chrono::seconds(10))
                                                    == std::future_status::ready;
                               });
                               windowBusy.wait();
                               for (const QString& line : order)
                                   progress.status(line.toStdString());
                               linesGiven.set_value();
                               return false;
                           }});
    shown = &window;
    const PaintedLines painted(window.findChild<QLabel*>("Label1"));
    window.exec();
    const auto closed = Clock::now();

    EXPECT_TRUE(givenWhileBusy) << "a line held the order up";
    std::vector<std::pair<QString, Clock::time_point>> lines = painted.lines;
    ASSERT_FALSE(lines.empty());
    if (lines.front().first == "FTP")
        lines.erase(lines.begin());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().first, order.front());
    EXPECT_EQ(lines.back().first, order.back()) << "the last line is shown before the window closes";
    auto next = order.begin();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        next = std::find(next, order.end(), lines[i].first);
        ASSERT_NE(next, order.end()) << lines[i].first.toStdString() << " is out of the order's order";
        const Clock::time_point until = i + 1 < lines.size() ? lines[i + 1].second : closed;
        EXPECT_GE(until - lines[i].second, std::chrono::milliseconds(100)) << lines[i].first.toStdString();
    }
    EXPECT_LT(lines.size(), order.size()) << "lines overtaken while an earlier one had its time are skipped";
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
}

// Regression: every network wait blocked the window, which was not repainted and which the desktop
// offered to kill. Now the window's event loop turns while a photo is stuck on its way.
TEST_F(ProgressWindowTest, TheWindowsStayAliveWhileTheServerTakesNothing)
{
    test::ScriptedFtpServer ftp;
    test::TempFolder folder;
    test::writeFile(folder.file("a.jpg"), std::string(32 << 20, 'x'));
    std::atomic<bool> uploading = false;
    int turnsDuringTheUpload = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { turnsDuringTheUpload += uploading ? 1 : 0; });
    turns.start(10);
    run([&](Progress&) {
        net::FtpClient client({.host = "127.0.0.1", .port = ftp.port(), .user = "u", .password = "p",
                               .replyTimeout = std::chrono::milliseconds(1000)});
        client.connect();
        ftp.stallDataConnection();
        uploading = true;
        EXPECT_THROW(client.append(folder.file("a.jpg")), Error);
        uploading = false;
        client.disconnect();
        return false;
    });
    EXPECT_GT(turnsDuringTheUpload, 5) << "a blocked wait would have given none";
}

TEST_F(ProgressWindowTest, IsTheDesignedSmallFramelessWindowWithAStopButtonUnderIt)
{
    ProgressWindow window({dialogs, "fotozam", photos, [](Progress&) { return true; }});
    EXPECT_EQ(window.size(), QSize(278, 88));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.findChild<QFrame*>("Bevel1")->geometry(), QRect(0, 0, 278, 25));
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->geometry(), QRect(2, 3, 272, 20));
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(window.findChild<QProgressBar*>("PB")->geometry(), QRect(0, 25, 278, 12));
    EXPECT_EQ(window.findChild<QLabel*>("Pace")->geometry(), QRect(4, 39, 270, 18));
    auto* stop = window.findChild<QPushButton*>("BtnPrzerwij");
    EXPECT_EQ(stop->geometry(), QRect(101, 60, 76, 23));
    EXPECT_EQ(stop->text(), "Przerwij");
}

TEST_F(ProgressWindowTest, TheBarFollowsTheBytesAndThePhotoIsNamed)
{
    std::pair<int, int> bar;
    QString pace;
    std::latch looked(1);
    QTimer::singleShot(0, [&] {
        auto* pb = windowPointer->findChild<QProgressBar*>("PB");
        QTRY_VERIFY(pb->value() > 0);
        bar = {pb->value(), pb->maximum()};
        pace = windowPointer->findChild<QLabel*>("Pace")->text();
        looked.count_down();
    });
    run([&](Progress& progress) {
        progress.resetBar(2);
        progress.bytes({.photo = 1, .photos = 2, .sent = 0, .total = 400});
        progress.fileStatus("Zapisuję plik a.jpg na serwer");
        progress.bytes({.photo = 1, .photos = 2, .sent = 100, .total = 400});
        looked.wait();
        return false;
    });
    EXPECT_EQ(bar, std::make_pair(250, 1000)) << "a quarter of the bytes, not half of the photos";
    EXPECT_EQ(pace, "Zdjęcie 1 z 2");
}

// The order waits on a server that takes none of its data, until the customer stops it.
class StoppingTest : public ProgressWindowTest {
protected:
    // Runs an upload the server never reads, while the customer does what customer says.
    void runAStalledUpload(const std::function<void()>& customer)
    {
        test::writeFile(folder.file("a.jpg"), std::string(32 << 20, 'x'));
        QTimer::singleShot(300, customer);
        run([&](Progress&) {
            net::FtpClient client({.host = "127.0.0.1", .port = ftp.port(), .user = "u", .password = "p",
                                   .replyTimeout = std::chrono::seconds(30)});
            client.connect();
            ftp.stallDataConnection();
            try {
                client.append(folder.file("a.jpg"));
            } catch (...) {
                client.disconnect();
                throw;
            }
            return true;
        });
        ftp.waitUntilIdle();
    }

    test::ScriptedFtpServer ftp;
    test::TempFolder folder;
};

TEST_F(StoppingTest, TheStopButtonEndsTheOrderAtItsWaitAndLogsOut)
{
    runAStalledUpload([&] { QTest::mouseClick(windowPointer->findChild<QPushButton*>("BtnPrzerwij"), Qt::LeftButton); });
    EXPECT_TRUE(dialogs.messages.empty()) << "a stop is no failure and no success";
    EXPECT_EQ(ftp.transcript().back(), "QUIT");
}

TEST_F(StoppingTest, ClosingTheWindowAsksFirst)
{
    dialogs.confirmations = {false, true};
    runAStalledUpload([&] {
        windowPointer->close();
        EXPECT_TRUE(windowPointer->isVisible()) << "the customer said no";
        windowPointer->close();
    });
    EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{{ShownMessage::Question, "", "Przerwać wysyłanie zamówienia?"},
                                                           {ShownMessage::Question, "", "Przerwać wysyłanie zamówienia?"}}));
    EXPECT_EQ(ftp.transcript().back(), "QUIT");
}

TEST_F(ProgressWindowTest, EscapeBeforeTheOrderStartsSendsNothing)
{
    bool ran = false;
    ProgressWindow window({dialogs, "fotozam", photos, [&](Progress&) { return ran = true; }});
    QTimer::singleShot(0, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    window.exec();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace fotozam::ui
