/*
 * Tests SmtpClient against a ScriptedSmtpServer that records every command line and can be told
 * how to answer each one. A fixture builds one client per test on a fixed clock. The checks
 * compare three things: the server's transcript, what it had already buffered when RSET came, and
 * the messages it accepted. The cases cover the order of commands, when AUTH LOGIN is used, how
 * refusals and a wrong QUIT reply come back as SmtpError, the reply timeout, and the name given
 * after EHLO.
 */
#include "net/SmtpClient.h"

#include "net/Base64.h"
#include "net/NetError.h"
#include "support/FixedClock.h"
#include "support/ScriptedSmtpServer.h"

#include <gtest/gtest.h>


namespace fotozam::net {
namespace {

using Lines = std::vector<std::string>;

class SmtpClientTest : public ::testing::Test {
protected:
    // Runs after every test, even one whose client already disconnected. The client is
    // disconnected before the wait, and then the server's list of unexpected lines must be empty.
    void TearDown() override
    {
        client.disconnect();
        server.waitUntilIdle();
        EXPECT_EQ(server.unexpected(), Lines{});
    }

    // Fields left unnamed keep their defaults. Tests that build their own client pass a smaller
    // set, and some drop announcedName.
    SmtpClient::Settings settings(std::string user = "zamowienia@fotolab.example")
    {
        return {.host = "127.0.0.1", .port = server.port(), .user = std::move(user), .password = "tresvak581",
                .announcedName = "klient", .replyTimeout = std::chrono::milliseconds(2000)};
    }

    // Every address field names one mailbox. Being static, it gives each call a fresh message, so
    // a test can change its copy freely.
    static MailMessage order()
    {
        MailMessage message;
        message.from = {{"lab@fotolab.example", "Kowalski Jan"}};
        message.sender = {"lab@fotolab.example", "Kowalski Jan"};
        message.replyTo = {{"jan@example.pl", "Kowalski Jan"}};
        message.recipients = {{"lab@fotolab.example", "Kowalski Jan"}};
        message.subject = "2026_12_09_10_00_00_Jan_Kowalski";
        message.body = {"Data: 2026-12-09", "Sztuk:    1 Plik: a.jpg"};
        return message;
    }

    test::ScriptedSmtpServer server;
    test::FixedClock clock{{2026, 12, 9, 10, 0, 0, 0}};
    // Members are built in declaration order, and settings() reads server.port(). The server must
    // therefore stay declared before the client.
    SmtpClient client{settings()};
};

TEST_F(SmtpClientTest, SendsAnOrderPipelinedAfterAuthLogin)
{
    client.connect();
    EXPECT_TRUE(client.isConnected());
    client.send(order(), clock);
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    server.waitUntilIdle();

    // Authentication comes only after send, not at connect. The expected lines must match byte for
    // byte, with a space after "MAIL FROM:" and none after "RCPT TO:".
    EXPECT_EQ(server.transcript(), (Lines{"EHLO klient", "AUTH LOGIN", base64("zamowienia@fotolab.example"),
                                          base64("tresvak581"), "RSET", "MAIL FROM: <lab@fotolab.example>",
                                          "RCPT TO:<lab@fotolab.example>", "DATA", "QUIT"}));
    EXPECT_EQ(server.bufferedAtRset(), "MAIL FROM: <lab@fotolab.example>\r\nRCPT TO:<lab@fotolab.example>\r\nDATA\r\n")
        << "the whole transaction comes before the first answer";
    ASSERT_EQ(server.messages().size(), 1u);
    EXPECT_EQ(server.messages()[0], messageData(order(), clock.now(), clock.utcOffsetMinutes()));
}

// EHLO refused with 500 leads to HELO. With no extensions there is no AUTH, even with a user set,
// and each command waits for its reply, so nothing is buffered at RSET.
TEST_F(SmtpClientTest, WithoutExtensionsItSaysHeloAndGoesStepByStep)
{
    server.on("EHLO", "500 Command not recognized");
    client.connect();
    client.send(order(), clock);
    EXPECT_EQ(server.transcript(), (Lines{"EHLO klient", "HELO klient", "RSET", "MAIL FROM: <lab@fotolab.example>",
                                          "RCPT TO:<lab@fotolab.example>", "DATA"}));
    EXPECT_EQ(server.bufferedAtRset(), "");
    EXPECT_EQ(server.messages().size(), 1u);
}

// Each client sends twice on one connection. Any count of one therefore also shows that
// authentication happens once per connection.
TEST_F(SmtpClientTest, AuthenticatesOnlyWithLoginOfferedAndAUserName)
{
    struct Case {
        std::string ehlo, user;
        bool auth;
    };
    const Case cases[] = {
        {"250-smtp\r\n250 AUTH PLAIN CRAM-MD5", "u", false},
        {"250-smtp\r\n250 AUTH=LOGIN", "u", true},
        {"250-smtp\r\n250 auth plain login", "u", true},
        {"250-smtp\r\n250 AUTH LOGIN", "", false},
        {"250 smtp", "u", false},
    };
    for (const auto& c : cases) {
        test::ScriptedSmtpServer smtp;
        smtp.on("EHLO", c.ehlo);
        SmtpClient one({.host = "127.0.0.1", .port = smtp.port(), .user = c.user, .password = "p", .announcedName = "k"});
        one.connect();
        one.send(order(), clock);
        one.send(order(), clock);
        one.disconnect();
        smtp.waitUntilIdle();
        const Lines all = smtp.transcript();
        EXPECT_EQ(std::count(all.begin(), all.end(), "AUTH LOGIN"), c.auth ? 1 : 0) << c.ehlo << " user " << c.user;
        EXPECT_EQ(smtp.messages().size(), 2u);
    }
    // The mechanisms after AUTH, or after "AUTH=", are upper-cased in order, whatever the
    // keyword's case. "AUTHX" and lines without AUTH add nothing, and a double space yields no
    // empty entry.
    EXPECT_EQ(authMechanisms({"SIZE 100", "AUTH LOGIN PLAIN", "AUTH=LOGIN", "AUTHX", "auth  cram-md5"}),
              (Lines{"LOGIN", "PLAIN", "LOGIN", "CRAM-MD5"}));
}

// "250 smtp" alone offers no extensions, so that pass goes step by step. In both passes the error
// carries the RCPT refusal (550) and not DATA's 554, and RSET is the line just before the last.
TEST_F(SmtpClientTest, ARefusedRecipientResetsAndCarriesTheReply)
{
    for (const bool pipelined : {false, true}) {
        test::ScriptedSmtpServer smtp;
        if (!pipelined)
            smtp.on("EHLO", "250 smtp");
        smtp.on("RCPT", "550 No such mailbox");
        smtp.on("DATA", "554 No valid recipients");
        SmtpClient one({.host = "127.0.0.1", .port = smtp.port(), .user = "", .password = "", .announcedName = "k"});
        one.connect();
        try {
            one.send(order(), clock);
            ADD_FAILURE() << "accepted";
        } catch (const SmtpError& error) {
            EXPECT_EQ(error.code(), 550);
            EXPECT_STREQ(error.what(), "550 No such mailbox");
        }
        one.disconnect();
        smtp.waitUntilIdle();
        const Lines all = smtp.transcript();
        EXPECT_EQ(all[all.size() - 2], "RSET") << pipelined;
        EXPECT_TRUE(smtp.messages().empty());
    }
}

TEST_F(SmtpClientTest, AWrongGoodbyeClosesAndTheNextConnectionAuthenticatesAgain)
{
    // QUIT answered with 250 instead of a closing reply makes disconnect throw. The client is
    // still left disconnected, and connecting again authenticates anew.
    server.once("QUIT", "250 OK");
    client.connect();
    client.send(order(), clock);
    EXPECT_THROW(client.disconnect(), SmtpError);
    EXPECT_FALSE(client.isConnected());
    server.waitUntilIdle();
    client.connect();
    client.send(order(), clock);
    const Lines all = server.transcript();
    EXPECT_EQ(std::count(all.begin(), all.end(), "AUTH LOGIN"), 2);
}

TEST_F(SmtpClientTest, ConnectFailures)
{
    SmtpClient nowhere({.host = "", .port = 25, .user = "", .password = ""});
    EXPECT_THROW(nowhere.connect(), SmtpError) << "an empty host fails before any network";

    // A refusing greeting makes connect throw, yet QUIT still goes, with no EHLO before it.
    server.setGreeting("554 No service");
    EXPECT_THROW(client.connect(), SmtpError);
    EXPECT_FALSE(client.isConnected());
    server.waitUntilIdle();
    EXPECT_EQ(server.transcript(), Lines{"QUIT"});
}

TEST_F(SmtpClientTest, AServerThatHangsUpAfterEhloLeavesTheClientDisconnected)
{
    // The server replies to EHLO and then closes. connect still returns, and only afterwards does
    // the client report itself disconnected.
    server.on("EHLO", [](test::ServerSocket& session, const std::string&) {
        session.reply("250 smtp");
        session.close();
    });
    client.connect();
    server.waitUntilIdle();
    EXPECT_FALSE(client.isConnected());
}

TEST_F(SmtpClientTest, ASilentServerTimesOut)
{
    server.silentOn("EHLO");
    // The 200 ms limit ends the wait well before the fixture's 2000 ms.
    SmtpClient impatient({.host = "127.0.0.1", .port = server.port(), .user = "", .password = "", .announcedName = "k",
                          .replyTimeout = std::chrono::milliseconds(200)});
    EXPECT_THROW(impatient.connect(), TimeoutError);
    EXPECT_FALSE(impatient.isConnected());
}

TEST_F(SmtpClientTest, AnAddressWithALineBreakFailsBeforeAnythingIsSent)
{
    client.connect();
    MailMessage message = order();
    // A line break in an address would let a further command ride inside the header. send throws
    // before authenticating, so the transcript holds only the greeting.
    message.replyTo = {{"jan@example.pl\r\nRCPT TO:<x@y.pl>", "Jan"}};
    EXPECT_THROW(client.send(message, clock), SmtpError);
    EXPECT_EQ(server.transcript(), (Lines{"EHLO klient"}));
}

// Regression: "EHLO vm" was refused by a server that wants a fully qualified name, and the order
// e-mail never left.
TEST(SmtpGreetingName, AQualifiedHostNameElseTheAddressLiteral)
{
    // A name with a dot is used as it is. Otherwise the address is put in brackets, with an
    // "IPv6:" tag for IPv6, and with no address the bare name stays.
    EXPECT_EQ(greetingName("komputer.dom.example", "192.0.2.7"), "komputer.dom.example");
    EXPECT_EQ(greetingName("vm", "192.0.2.7"), "[192.0.2.7]");
    EXPECT_EQ(greetingName("vm", "2001:db8::7"), "[IPv6:2001:db8::7]");
    EXPECT_EQ(greetingName("vm", ""), "vm");

}

} // namespace
} // namespace fotozam::net
