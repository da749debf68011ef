/*
 * Tests FtpClient against a ScriptedFtpServer. The server answers commands with replies set
 * through on and once, records every command in a transcript, keeps the uploaded files, and can
 * misbehave when asked. The fixture connects one client per test. TearDown disconnects it, waits
 * for the server and fails on any command the server had no answer for. The tests cover login,
 * capability checks from FEAT and the greeting, reply parsing, data connections, resumed uploads,
 * size and delete, and failures: refusals, silence, hostile or huge replies, bad names and files
 * that change during an upload.
 */
#include "net/FtpClient.h"

#include "common/Files.h"
#include "net/NetError.h"
#include "support/ScriptedFtpServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

namespace fotozam::net {
namespace {

using Lines = std::vector<std::string>;

class FtpClientTest : public ::testing::Test {
protected:
    // The client must be disconnected and the server idle before unexpected() is read, or commands
    // still in flight could be missed.
    void TearDown() override
    {
        client.disconnect();
        server.waitUntilIdle();
        EXPECT_EQ(server.unexpected(), Lines{}) << "commands the server was not told about";
    }

    FtpClient::Settings settings()
    {
        return {.host = "127.0.0.1", .port = server.port(), .user = "scjsxrr", .password = "wilmrot4kan",
                .replyTimeout = std::chrono::milliseconds(2000)};
    }

    std::string localFile(const std::string& name, const std::string& bytes)
    {
        test::writeFile(folder.file(name), bytes);
        return folder.file(name);
    }

    // The commands after the login's five.
    Lines afterLogin()
    {
        const Lines all = server.transcript();
        return Lines(all.begin() + std::min<std::ptrdiff_t>(5, std::ssize(all)), all.end());
    }

    test::TempFolder folder;
    test::ScriptedFtpServer server;
    // Members are built in order, so server exists and has its port before settings() is called
    // here.
    FtpClient client{settings()};
};

TEST_F(FtpClientTest, LogsInAndUploadsAnOrder)
{
    client.connect();
    EXPECT_TRUE(client.isConnected());
    client.makeDirectory("2026_12_09_10_00_00_Ola_Nowak");
    client.changeDirectory("2026_12_09_10_00_00_Ola_Nowak");
    client.append(localFile("a.jpg", std::string(300000, 'x')));
    // The second argument is the name on the server, so the local "Opis.txt" is stored as
    // "Opis.Txt".
    client.append(localFile("Opis.txt", "Imię: Ola\r\n"), "Opis.Txt");
    client.changeToParentDirectory();
    client.disconnect();
    EXPECT_FALSE(client.isConnected());
    server.waitUntilIdle();

    // Each APPE has its own PASV just before it.
    EXPECT_EQ(server.transcript(), (Lines{"USER scjsxrr", "PASS wilmrot4kan", "FEAT", "TYPE I", "SYST",
                                          "MKD 2026_12_09_10_00_00_Ola_Nowak", "CWD 2026_12_09_10_00_00_Ola_Nowak",
                                          "PASV", "APPE a.jpg", "PASV", "APPE Opis.Txt", "CDUP", "QUIT"}));
    EXPECT_EQ(server.files()["a.jpg"], std::string(300000, 'x'));
    EXPECT_EQ(server.files()["Opis.Txt"], "Imię: Ola\r\n");
}

TEST_F(FtpClientTest, AUserAcceptedAtOnceSendsNoPassword)
{
    // A 230 reply to USER means logged in, so PASS is skipped.
    server.on("USER", "230 Welcome");
    client.connect();
    EXPECT_EQ(server.transcript(), (Lines{"USER scjsxrr", "FEAT", "TYPE I", "SYST"}));
}

TEST_F(FtpClientTest, AFailedLoginQuitsAndDisconnects)
{
    struct Case {
        const char* what;
        std::function<void(test::ScriptedFtpServer&)> script;
        std::string error;
    };
    // A refusal at any step of the login, or a 1xx greeting, must throw an FtpError whose text is
    // the server's reply line. It must also send QUIT and leave the client disconnected.
    const Case cases[] = {
        {"TYPE refused", [](auto& s) { s.on("TYPE", "504 Type not implemented"); }, "504 Type not implemented"},
        {"password refused", [](auto& s) { s.on("PASS", "530 Login incorrect"); }, "530 Login incorrect"},
        {"account required", [](auto& s) { s.on("PASS", "332 Need account"); }, "332 Need account"},
        {"preliminary greeting", [](auto& s) { s.setGreeting("120 Wait"); }, "120 Wait"},
    };
    for (const auto& c : cases) {
        test::ScriptedFtpServer ftp;
        c.script(ftp);
        FtpClient one({.host = "127.0.0.1", .port = ftp.port(), .user = "u", .password = "p",
                       .replyTimeout = std::chrono::milliseconds(2000)});
        try {
            one.connect();
            ADD_FAILURE() << c.what;
        } catch (const FtpError& error) {
            EXPECT_EQ(error.what(), c.error) << c.what;
        }
        EXPECT_FALSE(one.isConnected()) << c.what;
        ftp.waitUntilIdle();
        EXPECT_EQ(ftp.transcript().back(), "QUIT") << c.what;
    }
}

TEST_F(FtpClientTest, CapabilitiesDecidePretAndSiteZone)
{
    struct Case {
        std::string greeting, feat;
        bool pret, siteZone;
    };
    // PRET is used only when FEAT lists it. SITE ZONE is used when a FEAT line holds SITE and
    // ZONE, whatever the case or spacing, but not when they are on separate lines. Some greetings
    // turn on SITE ZONE without FEAT; the last greeting shows that a similar name later in the
    // line does not.
    const Case cases[] = {
        {"220 Ready", "500 Unknown command", false, false},
        {"220 Ready", "211-Features:\r\n PRET\r\n SITE ZONE;UTIME\r\n211 End", true, true},
        {"220 Ready", "211-Features:\r\n site utime ; zone \r\n211", false, true},
        {"220 Ready", "211-Features:\r\n SITE UTIME\r\n ZONE\r\n211 End", false, false},
        {"220-Serv-U FTP Server v15.1 ready\r\n220 more", "211 No features", false, true},
        {"220 Titan FTP Server 10 ready", "211 No features", false, true},
        {"220 ProFTPD Serv-U compatible", "211 No features", false, false},
    };
    for (const auto& c : cases) {
        test::ScriptedFtpServer ftp;
        ftp.setGreeting(c.greeting);
        ftp.on("FEAT", c.feat);
        ftp.on("SITE", "200 Zone is -60");
        ftp.on("PRET", "200 Ready for APPE");
        FtpClient one({.host = "127.0.0.1", .port = ftp.port(), .user = "u", .password = "p",
                       .replyTimeout = std::chrono::milliseconds(2000)});
        one.connect();
        one.append(localFile("a.jpg", "a"));
        one.disconnect();
        ftp.waitUntilIdle();
        const Lines all = ftp.transcript();
        // The counts are compared with bools, so each command must be sent exactly once when
        // enabled and never otherwise.
        EXPECT_EQ(std::count(all.begin(), all.end(), "SITE ZONE"), c.siteZone) << c.greeting << " / " << c.feat;
        EXPECT_EQ(std::count(all.begin(), all.end(), "PRET APPE a.jpg"), c.pret) << c.feat;
        EXPECT_EQ(ftp.files()["a.jpg"], "a");
    }
}

TEST_F(FtpClientTest, ReadsMultiLineAndCodeOnlyReplies)
{
    // The greeting holds an empty line among its continuation lines. USER is answered by an empty
    // line and then a bare "331", and PASS by a continuation line and a final line.
    server.setGreeting("220-Witamy\r\n\r\n220-w laboratorium\r\n220");
    server.once("USER", "\r\n331");
    server.on("PASS", "230-Zalogowano\r\n230 OK");
    client.connect();
    EXPECT_TRUE(client.isConnected());
    // Five commands means the login went through to SYST without getting out of step.
    EXPECT_EQ(server.transcript().size(), 5u);
}

TEST_F(FtpClientTest, DataGoesToTheControlPeerWhateverTheReplyNames)
{
    // The PASV reply names an address other than the server's, but the data must still reach the
    // server, as the name of this test states.
    server.setPassiveHost("10,99,0,1");
    client.connect();
    client.append(localFile("a.jpg", "photo"));
    // The second upload's PASV reply comes without parentheses and must still be read.
    server.replyPassiveWithoutParentheses();
    client.append(localFile("b.jpg", "other"));
    EXPECT_EQ(server.files()["a.jpg"], "photo");
    EXPECT_EQ(server.files()["b.jpg"], "other");
}

TEST_F(FtpClientTest, AnEmptyFileIsAppendedWithoutData)
{
    client.connect();
    client.append(localFile("empty.jpg", ""));
    // The server still creates the file, although no data is sent.
    EXPECT_EQ(server.files().count("empty.jpg"), 1u);
    EXPECT_EQ(server.files()["empty.jpg"], "");
}

TEST_F(FtpClientTest, ADataConnectionThatFailsStillReadsTheControlReply)
{
    client.connect();
    // The data connection is refused, so the upload fails with NetError, but the control
    // connection stays up.
    server.refuseDataConnections();
    EXPECT_THROW(client.append(localFile("a.jpg", "photo")), NetError);
    EXPECT_TRUE(client.isConnected());
    client.makeDirectory("next") ;  // the 425 was read: the next reply belongs to the next command
    EXPECT_EQ(afterLogin(), (Lines{"PASV", "APPE a.jpg", "MKD next"}));
}

TEST_F(FtpClientTest, AServerClosingMidTransferFailsTheUpload)
{
    client.connect();
    server.closeDuringTransfer();
    // 8 MiB keeps the transfer running long enough for the server to close in the middle of it;
    // any Error will do.
    EXPECT_THROW(client.append(localFile("big.jpg", std::string(8 << 20, 'x'))), Error);
}

// Regression: a photo cut short by another program while it was sent went up as neither version
// (11,272,192 of 30,000,000 bytes, then 5,000,000), and the order was reported as sent.
TEST_F(FtpClientTest, APhotoThatChangesWhileItIsSentFailsItsUpload)
{
    const std::size_t size = 16 << 20;
    // One change shortens the file to 1 MiB, one adds 4 bytes, and one overwrites the first 4
    // bytes without changing the size, so comparing sizes alone would not catch it.
    const std::pair<const char*, std::function<void(const std::string&)>> changes[] = {
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(pathOf(path), 1 << 20); }},
        {"grown", [](const std::string& path) { std::ofstream(pathOf(path), std::ios::app) << "more"; }},
        {"written over", [](const std::string& path) { std::fstream(pathOf(path), std::ios::in | std::ios::out | std::ios::binary) << "JPEG"; }},
    };
    client.connect();
    server.readDataAt(32 << 20);
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const std::string path = localFile("a.jpg", std::string(size, 'x'));
        bool changed = false;
        // The upload's waits call the hook, so the file changes while the upload runs.
        const ScopedWaitHook changeOnce([&] {
            if (!std::exchange(changed, true))
                change(path);
        });
        try {
            client.append(path);
            ADD_FAILURE() << "taken for sent";
        } catch (const Error& error) {
            // rfind with position 0 returns 0 only when the message starts with the given text.
            EXPECT_EQ(std::string(error.what()).rfind("The file changed while it was sent", 0), 0u) << error.what();
        }
        EXPECT_TRUE(changed);
    }
}

TEST_F(FtpClientTest, TheSizeOfAFileOnTheServer)
{
    const struct {
        const char* reply;
        std::optional<std::uint64_t> size;  // none: not known
        bool offeredAfter;                 // whether the server still tells sizes
        int refusal = 0;                   // the FtpError's code when it throws
    } cases[] = {
        {"213 1234", 1234, true},
        {"213 0", 0, true},
        // Regression: read as "0 bytes held", which left a part on the server and the whole after it.
        {"550 No such file", std::nullopt, true},
        {"213 lots", std::nullopt, true, 213},
        {"213 12 34", std::nullopt, true, 213},
        {"421 Timeout", std::nullopt, true, 421},
        {"502 Command not implemented", std::nullopt, false},
        {"500 Unknown command", std::nullopt, false},
    };
    // The scripted server's FEAT lists SIZE, so offersSize starts true.
    client.connect();
    EXPECT_TRUE(client.offersSize()) << "FEAT lists it";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        server.once("SIZE", c.reply);
        // A 550 reply means an unknown size while SIZE stays offered. A 213 reply whose text is
        // not a single number, or a 421, throws with that code. A 502 or 500 gives an unknown size
        // and turns offersSize off.
        if (c.refusal == 0) {
            EXPECT_EQ(client.remoteSize("a.jpg"), c.size);
            EXPECT_EQ(client.offersSize(), c.offeredAfter);
            continue;
        }
        try {
            client.remoteSize("a.jpg");
            ADD_FAILURE() << "taken as a size";
        } catch (const FtpError& error) {
            EXPECT_EQ(error.code(), c.refusal);
        }
    }
    // deleteFile throws on any refusal. deleteIfThere accepts "550 No such file" as already gone
    // but throws on 553.
    server.once("DELE", "250 Deleted");
    client.deleteFile("a.jpg");
    server.once("DELE", "550 Permission denied");
    EXPECT_THROW(client.deleteFile("a.jpg"), FtpError);
    server.once("DELE", "550 No such file");
    client.deleteIfThere("a.jpg");
    server.once("DELE", "553 Not allowed");
    EXPECT_THROW(client.deleteIfThere("a.jpg"), FtpError);
    // All eight SIZE commands were sent, including after offersSize turned false, so remoteSize
    // sends SIZE whatever offersSize says.
    EXPECT_EQ(afterLogin(), Lines({"SIZE a.jpg", "SIZE a.jpg", "SIZE a.jpg", "SIZE a.jpg", "SIZE a.jpg", "SIZE a.jpg",
                                   "SIZE a.jpg", "SIZE a.jpg", "DELE a.jpg", "DELE a.jpg", "DELE a.jpg", "DELE a.jpg"}));
}

// A PASV asked with a size check serves the next upload only: any other command between gives it up.
TEST_F(FtpClientTest, APassiveAskedWithASizeCheckServesOnlyTheNextUpload)
{
    FtpClient::Settings pipelined = settings();
    // Pipelining is turned on through a shared flag, which the test reads again at the end.
    pipelined.pipelining = std::make_shared<std::atomic<bool>>(true);
    FtpClient ftp(pipelined);
    ftp.connect();
    const std::string photo = localFile("a.jpg", "JPEG");
    ftp.append(photo);
    // With true, the PASV for the next upload is sent together with SIZE, which passivesWithSize
    // counts.
    EXPECT_EQ(ftp.remoteSize("a.jpg", true), 4u);
    ftp.append(photo, "b.jpg");
    EXPECT_EQ(ftp.remoteSize("b.jpg", true), 4u);
    // The CWD comes between the PASV asked with b.jpg's SIZE and the next upload, so that PASV is
    // given up and a new PASV comes before APPE c.jpg.
    ftp.changeDirectory("inne");
    ftp.append(photo, "c.jpg");
    ftp.disconnect();
    server.waitUntilIdle();
    EXPECT_EQ(afterLogin(), Lines({"PASV", "APPE a.jpg", "SIZE a.jpg", "PASV", "APPE b.jpg", "SIZE b.jpg", "PASV",
                                   "CWD inne", "PASV", "APPE c.jpg", "QUIT"}));
    EXPECT_EQ(server.passivesWithSize(), 2);
    // Giving up a PASV leaves pipelining turned on.
    EXPECT_TRUE(pipelined.pipelining->load());
}

TEST_F(FtpClientTest, AnUploadFromAByteOnAppendsOnlyTheFilesEnd)
{
    std::string photo;
    // A repeating alphabet, so a wrong offset shows up as different bytes.
    for (int i = 0; i < 300000; ++i)
        photo += static_cast<char>('a' + i % 26);
    const std::string path = localFile("a.jpg", photo);
    client.connect();
    std::vector<std::uint64_t> heard;
    // Only bytes from 100000 on are sent, for 200000 bytes. The callback hears the bytes held on
    // the server, counted from the start of the file.
    client.append(path, "a.jpg", 100000, [&](std::uint64_t held) { heard.push_back(held); });
    EXPECT_EQ(server.files().at("a.jpg"), photo.substr(100000));
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.front(), 100000u) << "once APPE is sent: what the server held before";
    EXPECT_EQ(heard.back(), photo.size()) << "counted from the file's first byte";

    // The server cannot hold more than the file has, so an offset past the end throws.
    EXPECT_THROW(client.append(path, "a.jpg", photo.size() + 1), Error) << "the server holds more than the file has";
}

TEST_F(FtpClientTest, RefusedRepliesAndSilenceFail)
{
    client.connect();
    server.once("MKD", "550 Exists");
    try {
        client.makeDirectory("a");
        ADD_FAILURE();
    } catch (const FtpError& error) {
        // what() is the server's reply line.
        EXPECT_STREQ(error.what(), "550 Exists");
    }
    server.once("CWD", "550 No such directory");
    EXPECT_THROW(client.changeDirectory("b"), FtpError);
    server.once("PASV", "500 No passive mode");
    // A refused PASV fails the upload before any APPE is sent.
    EXPECT_THROW(client.append(localFile("a.jpg", "x")), FtpError);
    server.once("APPE", "553 Not allowed");
    EXPECT_THROW(client.append(localFile("a.jpg", "x")), FtpError);

    // A 200 ms reply time-out, so the silent CDUP fails quickly with TimeoutError.
    FtpClient impatient({.host = "127.0.0.1", .port = server.port(), .user = "u", .password = "p",
                         .replyTimeout = std::chrono::milliseconds(200)});
    server.silentOn("CDUP");
    client.disconnect();
    server.waitUntilIdle();
    impatient.connect();
    EXPECT_THROW(impatient.changeToParentDirectory(), TimeoutError);
    impatient.disconnect();
}

TEST_F(FtpClientTest, BadLocalFilesAndNamesFailBeforeAnythingIsSent)
{
    client.connect();
    // A local file that does not exist fails before any command.
    EXPECT_THROW(client.append(folder.file("missing.jpg")), Error);
    // A CR or LF in a name would end the command line early and start another, such as DELE b.jpg.
    // Such names must throw before anything is sent, which the empty list after login confirms.
    EXPECT_THROW(client.append(localFile("a.jpg", "x"), "a.jpg\r\nDELE b.jpg"), FtpError);
    EXPECT_THROW(client.makeDirectory("x\nRMD y"), FtpError);
    EXPECT_THROW(client.changeDirectory("x\rRMD y"), FtpError);
    EXPECT_EQ(afterLogin(), Lines{});
}

TEST_F(FtpClientTest, PolishNamesTravelAsCodePage1250)
{
    client.connect();
    client.makeDirectory("Łukasz_Żak");
    client.append(localFile("a.jpg", "x"), "zdjęcie_łąka.jpg");
    // The expected strings spell the Polish letters as single code page 1250 bytes, both in the
    // command and in the stored file name.
    EXPECT_EQ(afterLogin().front(), "MKD \xA3ukasz_\xAF" "ak");
    EXPECT_EQ(server.files().count("zdj\xEA" "cie_\xB3\xB9ka.jpg"), 1u);
}

} // namespace
} // namespace fotozam::net

namespace fotozam::net {
namespace {

TEST(FtpHostileServer, ADataConnectionThatIsNeverReadFailsAfterTheTimeOut)
{
    test::ScriptedFtpServer server;
    test::TempFolder folder;
    // 64 MiB, far more than can be handed over while the server reads nothing, so the send itself
    // has to time out.
    test::writeFile(folder.file("big.jpg"), std::string(64 << 20, 'x'));
    FtpClient client({.host = "127.0.0.1", .port = server.port(), .user = "u", .password = "p",
                      .replyTimeout = std::chrono::milliseconds(300)});
    client.connect();
    server.stallDataConnection();
    try {
        client.append(folder.file("big.jpg"));
        ADD_FAILURE() << "a photo nobody read was taken for sent";
    } catch (const NetError& error) {
        // Regression: the wait for the server's reply followed, and its "No reply" hid the cause.
        EXPECT_EQ(std::string(error.what()).rfind("Timed out sending", 0), 0u) << error.what();
    }
    client.disconnect();
}

// Regression: a server that ended a transfer (426) before taking the last bytes handed over left the
// client waiting its whole reply time-out for them to drain (the data socket reset, or left open),
// and the next login came a minute late.
TEST(FtpHostileServer, ATransferTheServerEndsUnreadEndsWithItsReply)
{
    test::TempFolder folder;
    test::writeFile(folder.file("photo.jpg"), std::string(1 << 20, 'x'));
    // The server ends the transfer with 426 while the data connection is reset, and again while it
    // is left open.
    for (const bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "data connection reset" : "data connection left open");
        test::ScriptedFtpServer server;
        FtpClient client({.host = "127.0.0.1", .port = server.port(), .user = "u", .password = "p",
                          .replyTimeout = std::chrono::milliseconds(3000)});
        client.connect();
        server.abortTransferUnread(reset);
        try {
            client.append(folder.file("photo.jpg"));
            ADD_FAILURE() << "a photo the server did not take was taken for sent";
        } catch (const Error& error) {
            // The error must be the server's 426, not a time-out from waiting for unread bytes to
            // drain.
            EXPECT_FALSE(dynamic_cast<const TimeoutError*>(&error)) << error.what();
            EXPECT_NE(std::string(error.what()).find("426"), std::string::npos) << error.what();
        }
        client.disconnect();
    }
}

// A program with windows repaints them from the hook while a server keeps it waiting.
TEST(FtpHostileServer, EveryWaitCallsTheWaitHook)
{
    test::ScriptedFtpServer server;
    // The server never answers USER, so connect waits until its 500 ms time-out, calling the hook
    // meanwhile.
    server.silentOn("USER");
    int calls = 0;
    const ScopedWaitHook hook([&calls] { ++calls; });
    FtpClient client({.host = "127.0.0.1", .port = server.port(), .user = "u", .password = "p",
                      .replyTimeout = std::chrono::milliseconds(500)});
    EXPECT_THROW(client.connect(), NetError);
    EXPECT_GT(calls, 0);
}

TEST(FtpHostileServer, GarbageAndHugeRepliesFailTheLogin)
{
    std::string endless;
    for (int i = 0; i < 2000; ++i)
        endless += "331-" + std::string(60, 'x') + "\r\n";
    // The replies to USER are text with no code, an empty reply, a single digit, 1 MiB of '2's,
    // and 2000 continuation lines that never end (about 132,000 bytes). Each must fail the login
    // and leave the client disconnected.
    const std::string replies[] = {"garbage", "", "2", std::string(1 << 20, '2'), endless};
    for (const std::string& reply : replies) {
        test::ScriptedFtpServer server;
        server.on("USER", reply);
        FtpClient client({.host = "127.0.0.1", .port = server.port(), .user = "u", .password = "p",
                          .replyTimeout = std::chrono::milliseconds(300)});
        EXPECT_THROW(client.connect(), Error) << reply.substr(0, 20);
        EXPECT_FALSE(client.isConnected());
    }
}

} // namespace
} // namespace fotozam::net
