// One order sent as the send button sends it: through the progress window (offscreen), its status
// lines included, for the whole-process comparisons:
//
//   order_send_tool [--sessions N] [FTP_HOST:]FTP_PORT SMTP_PORT PROGRAM_FOLDER FILE…
//
// Over as many FTP sessions as the program uses when fsrv.ini says nothing (growing while they send
// faster), unless told a fixed number. The FTP server is on 127.0.0.1 unless named, the
// mail server on 127.0.0.1. Every file is a loose
// photo with one print. Prints the seconds from the window's opening to its
// closing, what the customer waits.

#include "transmission/UploadSequence.h"

#include "common/Paths.h"
#include "order/SettingsFiles.h"
#include "support/ExampleOrder.h"
#include "support/ScriptedDialogs.h"
#include "ui/ProgressWindow.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    using namespace fotozam;
    int sessions = order::kDefaultFtpSessions;
    int mostSessions = order::kMostFtpSessions;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--sessions") {
        sessions = mostSessions = std::stoi(argv[2]);
        first = 3;
    }
    if (argc < first + 4) {
        std::fprintf(stderr, "usage: order_send_tool [--sessions N] [FTP_HOST:]FTP_PORT SMTP_PORT PROGRAM_FOLDER FILE…\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string ftp = argv[first];
    const std::size_t colon = ftp.rfind(':');
    transmission::Order order = test::exampleOrder(std::stoi(ftp.substr(colon + 1)), std::stoi(argv[first + 1]),
                                                   EnsureTrailingDelimiter(argv[first + 2]));
    if (colon != std::string::npos)
        order.ftp.host = ftp.substr(0, colon);
    order.sessions = sessions;
    order.mostSessions = mostSessions;
    order::PhotoList photos;
    for (int i = first + 3; i < argc; ++i) {
        photos.append();
        photos.setPlik(argv[i]);
        photos.setNazwa(fileNamePart(argv[i]));
        photos.setIlosc(1);
        photos.post();
    }
    const SystemClock clock;
    Regional formats = Regional::polish();
    test::ScriptedDialogs dialogs;
    ui::ProgressWindow window(ui::orderSending(dialogs, "fotozam", photos, desk::sendingOf(order, photos, clock, formats)));
    const auto start = std::chrono::steady_clock::now();
    window.exec();
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (const test::ShownMessage& message : dialogs.messages)
        std::fprintf(stderr, "%s\n", message.text.c_str());
    for (const std::string& detail : dialogs.details)
        std::fprintf(stderr, "%s\n", detail.c_str());
    const bool sent = dialogs.messages.size() == 1 && dialogs.messages[0].text == "Zamówienie zostało wysłane.";
    return sent ? 0 : 1;
}
