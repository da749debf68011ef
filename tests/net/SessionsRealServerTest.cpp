// An order sent over three FTP sessions at once to real servers: every photo arrives byte for byte,
// the sessions send at the same time, and "Opis.Txt" begins only after every photo has ended, as the
// server's own record of the order shows.

#include "support/CuttingProxy.h"
#include "support/ExampleOrder.h"
#include "support/LabDaemons.h"
#include "support/LocalLab.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"
#include "support/TwentyPhotos.h"
#include "net/TcpConnection.h"
#include "transmission/OrderJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace fotozam::transmission {
namespace {

// What a server saw, in order: a login, or an upload's begin or end (also a cut one), by the file's
// name.
struct ServerEvent {
    enum Kind { Login, Begin, End, Quit } kind;
    std::string name;
};

std::string nameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The local laboratory's record.
std::vector<ServerEvent> labEvents(const test::LocalLab& lab)
{
    std::vector<ServerEvent> events;
    for (const std::string& line : lab.ftpEvents()) {
        if (line == "login")
            events.push_back({ServerEvent::Login, ""});
        else if (line == "quit")
            events.push_back({ServerEvent::Quit, ""});
        else if (line.starts_with("begin "))
            events.push_back({ServerEvent::Begin, line.substr(6)});
        else if (line.starts_with("end "))
            events.push_back({ServerEvent::End, line.substr(4)});
        else if (line.starts_with("cut "))
            events.push_back({ServerEvent::End, line.substr(4)});
    }
    return events;
}

// vsftpd's log of commands and uploads: 'OK LOGIN', 'FTP command: Client "…", "APPE NAME"' and
// 'OK UPLOAD: Client "…", "PATH", …', each written before the reply it leads to.
std::vector<ServerEvent> vsftpdEvents(const std::string& log)
{
    std::vector<ServerEvent> events;
    std::istringstream lines(test::readFile(log));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("] OK LOGIN: ") != std::string::npos) {
            events.push_back({ServerEvent::Login, ""});
        } else if (const auto appe = line.find("\", \"APPE "); appe != std::string::npos) {
            const std::string rest = line.substr(appe + 9);
            events.push_back({ServerEvent::Begin, rest.substr(0, rest.find('"'))});
        } else if (const auto upload = line.find("] OK UPLOAD: Client \""); upload != std::string::npos) {
            const auto path = line.find(", \"", upload) + 3;
            events.push_back({ServerEvent::End, nameOf(line.substr(path, line.find('"', path) - path))});
        }
    }
    return events;
}

// The logins, the most uploads under way at once, and how many photos had ended when "Opis.Txt"
// began: a photo cut after its last byte, which the server then holds whole, is not sent again.
struct SessionsSeen {
    int logins = 0;
    int quits = 0;
    std::size_t mostAtOnce = 0;
    int photosEndedBeforeDescription = -1;
};

SessionsSeen seen(const std::vector<ServerEvent>& events)
{
    SessionsSeen out;
    std::set<std::string> underWay;
    std::set<std::string> ended;
    for (const ServerEvent& event : events) {
        if (event.kind == ServerEvent::Login) {
            ++out.logins;
        } else if (event.kind == ServerEvent::Quit) {
            ++out.quits;
        } else if (event.kind == ServerEvent::Begin) {
            if (event.name == "Opis.Txt" && out.photosEndedBeforeDescription < 0)
                out.photosEndedBeforeDescription = static_cast<int>(ended.size());
            underWay.insert(event.name);
            ended.erase(event.name);
            out.mostAtOnce = std::max(out.mostAtOnce, underWay.size());
        } else if (underWay.erase(event.name) > 0 && event.name != "Opis.Txt") {
            ended.insert(event.name);
        }
    }
    return out;
}

// Every session that logged in says goodbye (the server's record may come a moment after the order).
void expectEveryLoginSaidGoodbye(const test::LocalLab& lab)
{
    SessionsSeen server = seen(labEvents(lab));
    for (int look = 0; look < 100 && server.quits < server.logins; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server = seen(labEvents(lab));
    }
    EXPECT_EQ(server.quits, server.logins) << "a QUIT for every login";
}

// What the journal says is sent is on the server whole.
void expectSentPhotosWhole(const test::TwentyPhotos& order, const OrderJournal& journal, const std::string& serverRoot)
{
    for (std::size_t i = 0; i < journal.photos.size(); ++i) {
        if (journal.photos[i].sent) {
            EXPECT_EQ(test::readFile(order.serverPath(serverRoot, order.files[i].first)), order.files[i].second)
                << order.files[i].first;
        }
    }
}

// An order to these servers over three sessions, with the usual waits.
Order overThreeSessions(int ftpPort, int smtpPort)
{
    Order order = test::exampleOrder(ftpPort, smtpPort, "", std::chrono::seconds(10));
    order.sessions = 3;
    return order;
}

TEST(SessionsRealServer, ThreeSessionsDeliverAnOrderWholeToOurLaboratory)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
    Order sent = overThreeSessions(lab.ftpPort(), lab.smtpPort());
    sent.ftp.pipelining = std::make_shared<std::atomic<bool>>(true);
    test::TwentyPhotos order;
    order.sendAndExpectArrived(sent, lab.ftpRoot());
    EXPECT_TRUE(sent.ftp.pipelining->load()) << "it took the size checks with the next PASV";
    const SessionsSeen server = seen(labEvents(lab));
    EXPECT_EQ(server.logins, 3);
    EXPECT_GE(server.mostAtOnce, 2u) << "the sessions send at the same time";
    EXPECT_EQ(server.photosEndedBeforeDescription, 20);
    EXPECT_TRUE(std::filesystem::exists(lab.mailFolder() + "/0001.eml"));
    EXPECT_FALSE(std::filesystem::exists(lab.mailFolder() + "/0002.eml")) << "one mail";
}

TEST(SessionsRealServer, ThreeSessionsDeliverAnOrderWholeToVsftpd)
{
    if (const std::string reason = test::labDaemonsUnavailable(); !reason.empty())
        GTEST_SKIP() << reason;
    test::Vsftpd vsftpd;
    test::ScriptedSmtpServer smtp;
    Order sent = overThreeSessions(vsftpd.port(), smtp.port());
    sent.ftp.tls = true;
    sent.ftp.user = test::Vsftpd::kUser;
    sent.ftp.password = test::Vsftpd::kPassword;
    sent.trustedCertificateFile = vsftpd.certificate();
    test::TwentyPhotos order;
    order.sendAndExpectArrived(sent, vsftpd.received());
    const SessionsSeen server = seen(vsftpdEvents(vsftpd.file("vsftpd.log")));
    EXPECT_EQ(server.logins, 3);
    EXPECT_GE(server.mostAtOnce, 2u);
    EXPECT_EQ(server.photosEndedBeforeDescription, 20);
    smtp.waitUntilIdle();
    EXPECT_EQ(smtp.messages().size(), 1u);
}

// A server that takes fewer sessions refuses the further logins (421): the order goes over those
// it took, and the most it takes is told for the next orders.
TEST(SessionsRealServer, AServerThatTakesFewerSessionsGetsTheOrderOverThoseItTookAndItsLimitIsTold)
{
    for (const int limit : {1, 2}) {
        SCOPED_TRACE(limit);
        test::LocalLab lab({"--only", "ftp", "--only", "smtp", "--ftp-sessions", std::to_string(limit)});
        Order sent = overThreeSessions(lab.ftpPort(), lab.smtpPort());
        std::vector<int> told;
        sent.sessionLimitFound = [&told](int sessions) { told.push_back(sessions); };
        test::TwentyPhotos order;
        order.sendAndExpectArrived(sent, lab.ftpRoot());
        const SessionsSeen server = seen(labEvents(lab));
        EXPECT_EQ(server.logins, limit);
        EXPECT_EQ(server.mostAtOnce, static_cast<std::size_t>(limit));
        EXPECT_EQ(server.photosEndedBeforeDescription, 20);
        EXPECT_EQ(told, std::vector<int>{limit});
    }
}

// Fifty photos of about 1.5 MB sent at the given second (which names the order's directory) to a
// server whose received() is the account's root, over the sessions order says; every one must arrive
// whole and nothing be shown as failed. Returns the limits the order told.
std::vector<int> sendFiftyPhotos(Order order, const std::string& serverRoot, int second)
{
    test::TempFolder folder;
    order::PhotoList photos;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 50; ++i) {
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".jpg";
        std::string bytes(1500000 + i, static_cast<char>('a' + i % 26));
        bytes[static_cast<std::size_t>(i)] = '#';
        test::writeFile(folder.file(name), bytes);
        photos.append();
        photos.setPlik(folder.file(name));
        photos.setNazwa(name);
        photos.setIlosc(1);
        photos.post();
        files.emplace_back(name, std::move(bytes));
    }
    std::vector<int> told;
    order.sessionLimitFound = [&told](int sessions) { told.push_back(sessions); };
    order.programDir = folder.path() + "/";
    order.retryPauses = std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(300));
    const test::FixedClock clock({2026, 12, 9, 9, 5, second, 0});
    const Regional formats = Regional::polish();
    test::RecordingProgress progress;
    EXPECT_TRUE(SendOrder(order, photos, clock, formats, progress));
    EXPECT_EQ(progress.failures(), std::vector<std::string>{});
    const std::string directory = serverRoot + "/2026_12_09_09_05_" + (second < 10 ? "0" : "") + std::to_string(second)
                                  + "_Jan_Kowalski/";
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(test::readFile(directory + name) == bytes) << directory + name;
    return told;
}

// Servers that take only so many sessions from one address: an order whose sessions grow from three
// (its photos' sizes checked with the next photo's PASV in the same write) arrives whole, the limit
// the server showed by refusing a login is told, and the next order, kept to it, meets no refusal.
TEST(SessionsRealServer, ServersLimitingSessionsPerAddressGetEveryPhotoAndTheNextOrderKeepsToTheirLimit)
{
    if (const std::string reason = test::labDaemonsUnavailable(); !reason.empty())
        GTEST_SKIP() << reason;
    std::size_t refusals = 0;
    const auto check = [&refusals](const test::LabDaemon& daemon, const char* user, const char* password, bool tls, int limit) {
        test::ScriptedSmtpServer smtp;
        Order order = test::exampleOrder(daemon.port(), smtp.port(), "", std::chrono::seconds(10));
        order.ftp.tls = tls;
        order.ftp.user = user;
        order.ftp.password = password;
        order.trustedCertificateFile = daemon.certificate();
        order.sessions = 3;
        order.mostSessions = 8;
        order.ftp.pipelining = std::make_shared<std::atomic<bool>>(true);
        const std::vector<int> told = sendFiftyPhotos(order, daemon.received(), 7);
        EXPECT_TRUE(order.ftp.pipelining->load()) << "no stumble of the server switched the pipelining off";
        // A server may take more than its limit when logins come at once (proftpd counts each one
        // before the others are in), and the sessions grow only as they raise the rate.
        if (!told.empty()) {
            EXPECT_EQ(told, std::vector<int>{limit});
        }
        refusals += told.size();
        order.sessions = std::min(3, limit);
        order.mostSessions = limit;
        daemon.waitUntilNoConnections();
        EXPECT_EQ(sendFiftyPhotos(order, daemon.received(), 8), std::vector<int>{}) << "kept to the limit";
    };
    {
        SCOPED_TRACE("vsftpd, max_per_ip=4");
        test::Vsftpd vsftpd(4);
        check(vsftpd, test::Vsftpd::kUser, test::Vsftpd::kPassword, true, 4);
    }
    {
        SCOPED_TRACE("proftpd, MaxClientsPerHost 2");
        test::Proftpd proftpd("", 2);
        check(proftpd, test::Proftpd::kUser, test::Proftpd::kPassword, true, 2);
    }
    {
        SCOPED_TRACE("pure-ftpd -C 3");
        test::PureFtpd pureFtpd(3);
        check(pureFtpd, test::PureFtpd::kUser, test::PureFtpd::kPassword, false, 3);
    }
    EXPECT_GE(refusals, 1u) << "no server showed its limit";
}

// Regression: a further session whose server put it in another home directory made the order
// directory there, and the order arrived split in two places, reported as sent. Further sessions go
// to the order directory by the path the first one's server named.
TEST(SessionsRealServer, FurtherSessionsStartingInAnotherHomeSendIntoTheOneOrderDirectory)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp", "--split-homes"});
    Order sent = overThreeSessions(lab.ftpPort(), lab.smtpPort());
    test::TwentyPhotos order;
    order.sendAndExpectArrived(sent, lab.ftpRoot());
    const SessionsSeen server = seen(labEvents(lab));
    EXPECT_EQ(server.logins, 3);
    EXPECT_GE(server.mostAtOnce, 2u) << "the further sessions sent too";
    const std::filesystem::path elsewhere = std::filesystem::path(lab.ftpRoot()) / "inny-katalog-domowy";
    EXPECT_TRUE(std::filesystem::exists(elsewhere)) << "the further sessions did start elsewhere";
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// Regression: a server that took three logins and answered 421 to the further sessions' first upload
// made the order wait through every try of each (67 s instead of 0.4 s). A further session leaves its
// photo to the others at once: no new login, no pause.
TEST(SessionsRealServer, FurtherSessionsRefusedAtTheirFirstUploadLeaveAtOnce)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp", "--refuse-further-uploads"});
    Order sent = overThreeSessions(lab.ftpPort(), lab.smtpPort());
    test::TwentyPhotos order;
    // A pause would outlast the test's own limit.
    order.sendAndExpectArrived(sent, lab.ftpRoot(), {std::chrono::seconds(200)});
    EXPECT_EQ(seen(labEvents(lab)).logins, 3) << "no new login";
}

TEST(SessionsRealServer, SessionsCutThreeTimesStillDeliverTheOrderWhole)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
    // Whichever session's connection reaches the count is cut: in one of the large photos, which go
    // first, after a photo's reply, and in a small photo or the next one; each early enough that the
    // sessions are still sending.
    test::CuttingProxy proxy(lab.ftpPort(), {{2, "1", std::chrono::milliseconds(3)},
                                             {8, "226"},
                                             {12, "1", std::chrono::milliseconds(3)}});
    Order sent = overThreeSessions(proxy.port(), lab.smtpPort());
    test::TwentyPhotos order;
    order.sendAndExpectArrived(sent, lab.ftpRoot());
    EXPECT_EQ(proxy.cutsMade(), 3);
    EXPECT_EQ(seen(labEvents(lab)).photosEndedBeforeDescription, 20);
    EXPECT_FALSE(std::filesystem::exists(lab.mailFolder() + "/0002.eml")) << "one mail";
}

// A further session whose connection breaks and that cannot log in again gives its photo back: the
// others send it on from the bytes the server holds, and the order goes through.
TEST(SessionsRealServer, ASessionThatCannotComeBackLeavesItsPhotoToTheOthers)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
    // The second session's connection, 3 ms into its first photo (one of the large ones).
    test::CuttingProxy proxy(lab.ftpPort(), {{.afterServerReads = 1, .startingWith = "1", .delay = std::chrono::milliseconds(3),
                                              .connection = 2}});
    Order sent = overThreeSessions(proxy.port(), lab.smtpPort());
    test::TwentyPhotos order;
    order.sendAndExpectArrived(sent, lab.ftpRoot(), {});
    EXPECT_EQ(proxy.cutsMade(), 1);
    const SessionsSeen server = seen(labEvents(lab));
    EXPECT_EQ(server.logins, 3) << "no new login: it had no tries";
    EXPECT_EQ(server.photosEndedBeforeDescription, 20);
}

// A photo that is no longer a file when its turn comes fails its session's upload: every session
// stops, the failure is shown once, and neither the description nor the mail goes; the journal stays
// for a later run.
TEST(SessionsRealServer, AFailureInOneSessionStopsThemAllAndIsShownOnce)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
    test::TwentyPhotos order;
    Order sent = overThreeSessions(lab.ftpPort(), lab.smtpPort());
    // Once the photos go (the small ones go last), one of them becomes a folder.
    bool replaced = false;
    const net::ScopedWaitHook customer([&] {
        if (!replaced && seen(labEvents(lab)).mostAtOnce >= 1) {
            replaced = true;
            std::filesystem::remove(order.folder.file("Wakacje/15.jpg"));
            std::filesystem::create_directory(order.folder.file("Wakacje/15.jpg"));
        }
    });
    EXPECT_FALSE(order.send(sent));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(order.progress.failures(), std::vector<std::string>{"Wystąpił błąd podczas wysyłania pliku na serwer FTP."});
    EXPECT_FALSE(std::filesystem::exists(order.serverPath(lab.ftpRoot(), "Opis.Txt")));
    EXPECT_FALSE(std::filesystem::exists(lab.mailFolder() + "/0001.eml"));
    const auto journal = readJournal(order.folder.file(".wysylka.ini"));
    ASSERT_TRUE(journal.has_value());
    EXPECT_LT(journal->photosSent(), 20);
    expectSentPhotosWhole(order, *journal, lab.ftpRoot());
    expectEveryLoginSaidGoodbye(lab);
}

// The customer's stop, thrown from the order's own thread, ends every session.
TEST(SessionsRealServer, AStopEndsEverySession)
{
    test::LocalLab lab({"--only", "ftp", "--only", "smtp"});
    test::TwentyPhotos order;
    Order sent = overThreeSessions(lab.ftpPort(), lab.smtpPort());
    bool stopped = false;
    const net::ScopedWaitHook customer([&] {
        if (!stopped && seen(labEvents(lab)).mostAtOnce >= 2) {
            stopped = true;
            throw Cancelled();
        }
    });
    EXPECT_THROW(order.send(sent), Cancelled);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(order.progress.failures(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(order.serverPath(lab.ftpRoot(), "Opis.Txt")));
    const auto journal = readJournal(order.folder.file(".wysylka.ini"));
    ASSERT_TRUE(journal.has_value());
    EXPECT_GE(journal->underWay.size(), 2u) << "a photo under way for each session that was sending";
    expectSentPhotosWhole(order, *journal, lab.ftpRoot());
    expectEveryLoginSaidGoodbye(lab);
}

} // namespace
} // namespace fotozam::transmission
