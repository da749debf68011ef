// How alive the windows stay while an order goes out over a slow link: the real progress window
// sends one 64 MiB photo to an FTP server that takes about 2 MB/s, offscreen, and a zero-interval
// timer marks every turn of the event loop. The figure is the longest gap between two turns once
// the window is open (the order is sent from a thread of its own, the window's loop only shows). The
// same loop with nothing to do is measured after it, as long: this machine's own pauses, which no
// program can go below.

#include "ui/ProgressWindow.h"

#include "support/ExampleOrder.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedFtpServer.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"

#include "EventLoopGaps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using namespace fotozam;
using bench::longestGapWhile;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);


    constexpr std::size_t kPhotoSize = 64 << 20;
    constexpr std::size_t kLinkBytesPerSecond = 2'000'000;
    test::TempFolder folder;
    test::writeFile(folder.file("photo.jpg"), std::string(kPhotoSize, 'x'));
    test::ScriptedFtpServer ftp;
    test::ScriptedSmtpServer smtp;
    ftp.readDataAt(kLinkBytesPerSecond);

    const transmission::Order order = test::exampleOrder(ftp.port(), smtp.port(), folder.path() + "/");
    order::PhotoList photos;
    photos.append();
    photos.setPlik(folder.file("photo.jpg"));
    photos.setNazwa("photo.jpg");
    photos.setIlosc(1);
    photos.post();
    const SystemClock clock;
    Regional formats = Regional::polish();
    test::ScriptedDialogs dialogs;
    ui::ProgressWindow window(ui::orderSending(dialogs, "fotozam", photos, desk::sendingOf(order, photos, clock, formats)));
    QElapsedTimer whole;
    whole.start();
    // Counted once the window has had its first paint: opening a window is the startup figure's.
    constexpr int kWindowOpened = 200;
    const double upload = longestGapWhile([&] { window.exec(); }, kWindowOpened);

    const qint64 uploadMilliseconds = whole.elapsed();
    // Idle as long as the upload went, after it.
    const double idle = bench::longestIdleGap(static_cast<int>(uploadMilliseconds));
    const bool sent = dialogs.messages.size() == 1 && dialogs.messages[0].text == "Zamówienie zostało wysłane.";
    std::printf("order sent: %s, in %.1f s\n", sent ? "yes" : "no", static_cast<double>(uploadMilliseconds) / 1000);
    std::printf("\nSummary\n");
    std::printf("ui-longest-stall-upload: %.1f ms (goal: <= 100 ms)\n", upload);
    std::printf("ui-longest-stall-idle: %.1f ms (no goal: this machine's own pauses, for reference)\n", idle);
    std::printf("ui-stall-upload-over-idle: %.2f (goal: <= 1.2)\n", upload / idle);
    return sent ? 0 : 1;
}
