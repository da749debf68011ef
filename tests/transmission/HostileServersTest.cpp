#include "transmission/UploadSequence.h"

#include "support/ExampleOrder.h"
#include "support/FixedClock.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedFtpServer.h"
#include "support/ScriptedSmtpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::transmission {
namespace {

using Lines = std::vector<std::string>;

const std::string kLogin = "Wystąpił błąd podczas logowania na serwer FTP.";
const std::string kOrderDirectory = "Wystąpił błąd podczas zakładania katalogu na serwerze FTP.";
const std::string kUpload = "Wystąpił błąd podczas wysyłania pliku na serwer FTP.";
const std::string kMail = "Wystąpił błąd podczas wysyłania informacji mailem o zamówieniu.";
const std::string kWentThrough = "";

enum class Fault {
    Close,        // the connection closed instead of the reply
    Silence,      // no reply at all
    Endless,      // a multi-line reply whose continuation lines never end
    Injected,     // the go-ahead for TLS followed, in the same packet, by replies of its own making
    NoHandshake,  // the go-ahead for TLS, then no answer to the handshake
};

struct Misbehaviour {
    const char* server;  // "ftp" or "smtp"
    const char* verb;
    Fault fault;
    std::string message;
    bool localCopy;
    std::string cause = "";  // what the failure's detail names
};

// Continuation lines until the client hangs up; a bounded loop all the same.
void endlessReply(test::ScriptedServer& server, const std::string& verb)
{
    server.on(verb, [](test::ServerSocket& session, const std::string&) {
        const std::string line = "250-" + std::string(1000, 'x') + "\r\n";
        for (int sent = 0; sent < 100000 && session.send(line); ++sent) {
        }
    });
}

// The go-ahead for TLS, then as the fault says: replies that a man in the middle slipped in behind
// it, or nothing at all (the client's handshake is swallowed until it hangs up).
void tlsStart(test::ScriptedServer& server, const std::string& verb, Fault fault)
{
    const bool ftp = verb == "AUTH";
    server.on(verb, [ftp, fault](test::ServerSocket& session, const std::string&) {
        if (fault == Fault::Injected) {
            session.send(ftp ? "234 Proceed\r\n230 Logged in\r\n" : "220 Go ahead\r\n250-INJECTED\r\n250 AUTH LOGIN\r\n");
            return;
        }
        session.reply(ftp ? "234 Proceed" : "220 Go ahead");
        session.readAll();
    });
    if (!ftp)
        server.on("EHLO", "250-smtp.lab.example\r\n250-STARTTLS\r\n250 AUTH LOGIN");
}

// Whatever point a server closes the connection at, stops answering at, or floods the client at,
// the order ends with the designed message or goes through after a new login, and the local copy
// exists only
// when the photos went up. A TLS start that fails ends at once: nothing more goes through the
// connection, not even the goodbye (its wait would outlast the failure, here by far).
TEST(HostileServers, EveryBreakOfAnOrderEndsWithItsMessage)
{
    using enum Fault;
    const Misbehaviour cases[] = {
        {"ftp", "USER", Close, kLogin, false},         {"ftp", "PASS", Close, kLogin, false},
        {"ftp", "FEAT", Close, kLogin, false},         {"ftp", "TYPE", Close, kLogin, false},
        {"ftp", "SYST", Close, kLogin, false},         {"ftp", "MKD", Close, kOrderDirectory, false},
        {"ftp", "CWD", Close, kOrderDirectory, false}, {"ftp", "USER", Silence, kLogin, false},
        {"ftp", "MKD", Silence, kOrderDirectory, false},
        // Once the order directory exists, a connection that breaks once is ridden out.
        {"ftp", "PASV", Close, kWentThrough, true},    {"ftp", "APPE", Close, kWentThrough, true},
        {"ftp", "APPE", Silence, kWentThrough, true},
        {"ftp", "FEAT", Endless, kLogin, false},       {"ftp", "MKD", Endless, kOrderDirectory, false},
        {"ftp", "APPE", Endless, kUpload, false},
        {"smtp", "EHLO", Close, kMail, true},          {"smtp", "AUTH", Close, kMail, true},
        {"smtp", "RSET", Close, kMail, true},          {"smtp", "DATA", Close, kMail, true},
        {"smtp", "QUIT", Close, kMail, true},          {"smtp", "EHLO", Silence, kMail, true},
        {"smtp", "DATA", Silence, kMail, true},        {"smtp", "EHLO", Endless, kMail, true},
        {"smtp", "RSET", Endless, kMail, true},
        {"ftp", "AUTH", Injected, kLogin, false, "go-ahead"},
        {"ftp", "AUTH", NoHandshake, kLogin, false, "TLS handshake"},
        {"smtp", "STARTTLS", Injected, kMail, true, "go-ahead"},
        {"smtp", "STARTTLS", NoHandshake, kMail, true, "TLS handshake"},
        {"ftp", "FEAT", Endless, kLogin, false, "The reply is longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.verb + " " + std::to_string(static_cast<int>(c.fault)));
        test::TempFolder folder;
        test::ScriptedFtpServer ftp;
        test::ScriptedSmtpServer smtp;
        test::ScriptedServer& server = std::string(c.server) == "ftp" ? static_cast<test::ScriptedServer&>(ftp) : smtp;
        const bool tls = c.fault == Injected || c.fault == NoHandshake;
        switch (c.fault) {
        case Close: server.closeOn(c.verb); break;
        case Silence: server.silentOn(c.verb); break;
        case Endless: endlessReply(server, c.verb); break;
        case Injected:
        case NoHandshake: tlsStart(server, c.verb, c.fault); break;
        }

        // A failed TLS start must not wait for replies: they are given far more time than connecting.
        Order order = test::exampleOrder(ftp.port(), smtp.port(), folder.path() + "/",
                                         tls ? std::chrono::seconds(30) : std::chrono::milliseconds(300),
                                         std::chrono::milliseconds(300));
        order.ftp.tls = tls && std::string(c.server) == "ftp";
        test::writeFile(folder.file("a.jpg"), "JPEG");
        order::PhotoList photos;
        photos.append();
        photos.setPlik(folder.file("a.jpg"));
        photos.setNazwa("a.jpg");
        photos.setIlosc(1);
        photos.post();
        const test::FixedClock clock({2026, 12, 9, 9, 5, 7, 0});
        Regional formats = Regional::polish();
        test::RecordingProgress progress;

        SendOrder(order, photos, clock, formats, progress);
        EXPECT_EQ(progress.failures(), c.message.empty() ? Lines{} : Lines{c.message});
        EXPECT_EQ(std::filesystem::exists(folder.file("2026_12_09_09_05_07.txt")), c.localCopy);
        if (!c.cause.empty()) {
            ASSERT_FALSE(progress.details.empty());
            EXPECT_NE(progress.details.back().find(c.cause), std::string::npos) << progress.details.back();
        }
        if (tls) {
            server.waitUntilIdle();
            EXPECT_EQ(server.transcript().back().substr(0, std::string(c.verb).size()), c.verb) << "nothing after the go-ahead";
        }
    }
}

} // namespace
} // namespace fotozam::transmission
