/*
 * Tests the HTTP/1.1 GET client: URL splitting, the exact request bytes and, against a scripted
 * local server, every way a body can be framed, which replies count as errors, cookie and
 * connection reuse, time limits and replies built to break the reader. A fixture pairs a
 * ScriptedHttpServer with one HttpClient; each test queues replies on the server, fetches through
 * the client into a string sink and compares the body, the error text, the requests the server saw
 * and the number of connections it accepted. After an error the client is expected to serve the
 * next request.
 */
#include "net/HttpClient.h"

#include "net/NetError.h"
#include "support/ScriptedHttpServer.h"

#include <gtest/gtest.h>

namespace fotozam::net {
namespace {

TEST(HttpUrl, SplitsUrls)
{
    struct Case {
        std::string url, host, port, target;
    };
    // The default port follows the scheme, user info and fragment are dropped, backslashes become
    // slashes, the scheme matches in any case and the query stays in the target.
    const Case cases[] = {
        {"http://www.fotolab.example/.setcen.txt", "www.fotolab.example", "80", "/.setcen.txt"},
        {"http://www.fotolab.example:8080/.setcen.txt", "www.fotolab.example", "8080", "/.setcen.txt"},
        {"http://user:pw@host/a b#top", "host", "80", "/a b"},
        {"http://host", "host", "80", "/"},
        {"http:\\\\host\\dir\\f.txt", "host", "80", "/dir/f.txt"},
        {"HTTP://host:81/x?y=1", "host", "81", "/x?y=1"},
        {"https://www.fotolab.example/.setcen.txt", "www.fotolab.example", "443", "/.setcen.txt"},
        {"https://www.fotolab.example:8443/.setcen.txt", "www.fotolab.example", "8443", "/.setcen.txt"},
    };
    for (const auto& c : cases) {
        const HttpUrl url = parseHttpUrl(c.url);
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.target, c.target) << c.url;
    }
    // With a port given as the second argument an unknown scheme is taken, while without it the
    // call throws as below.
    EXPECT_EQ(parseHttpUrl("gopher://host/x", "8080").port, "8080");
    const std::pair<std::string, std::string> failures[] = {{"gopher://host/x", "Unknown Protocol"}};
    for (const auto& [url, message] : failures) {
        try {
            parseHttpUrl(url);
            ADD_FAILURE() << url;
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // The status is the number after the first space; a missing or non-numeric one gives -1.
    EXPECT_EQ(httpStatusCode("HTTP/1.1 404 Not Found"), 404);
    EXPECT_EQ(httpStatusCode("HTTP/1.1"), -1);
    EXPECT_EQ(httpStatusCode("HTTP/1.1 OK 200"), -1);
}

class HttpClientTest : public ::testing::Test {
protected:
    // The server's port is only known at run time, so each URL is built from it.
    std::string url(const std::string& target = "/.setcen.txt")
    {
        return "http://127.0.0.1:" + std::to_string(server.port()) + target;
    }

    // Fetches and gives the body that reached the sink, or the error.
    std::string fetch(std::string* error = nullptr)
    {
        std::string body;
        try {
            client.get(url(), [&body](std::string_view bytes) { body.append(bytes); });
        } catch (const std::exception& failure) {
            // When the caller gives no place for the error, any failure fails the test.
            if (!error)
                ADD_FAILURE() << failure.what();
            else
                *error = failure.what();
        }
        return body;
    }

    test::ScriptedHttpServer server;
    // Five-second limits make a broken exchange fail instead of hanging the test.
    HttpClient client{HttpClient::Settings{.connectTimeout = std::chrono::seconds(5), .readTimeout = std::chrono::seconds(5)}};
};

TEST_F(HttpClientTest, SendsTheRequestInOneGo)
{
    server.reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_EQ(fetch(), "ok");
    // Host carries the port because it is not 80, while the offline call below leaves the default
    // port out.
    EXPECT_EQ(server.requests(), std::vector<std::string>{
        "GET /.setcen.txt HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
        "Accept: text/html, */*\r\nAccept-Encoding: identity\r\nUser-Agent: Mozilla/3.0 (compatible; Fotozam)\r\n\r\n"});
    EXPECT_EQ(httpRequest(parseHttpUrl("http://www.fotolab.example/.setcen.txt"), ""),
              "GET /.setcen.txt HTTP/1.1\r\nHost: www.fotolab.example\r\nAccept: text/html, */*\r\n"
              "Accept-Encoding: identity\r\nUser-Agent: Mozilla/3.0 (compatible; Fotozam)\r\n\r\n");
}

TEST_F(HttpClientTest, ReadsEveryBodyFraming)
{
    struct Case {
        const char* what;
        std::string reply;
        bool closeAfter;
        std::string body;
    };
    const std::string body120(120, 'c');
    const std::string chunk(26, 'k');
    // Chunk sizes are hex, so 1a is 26 bytes and text after the size is ignored; the long header
    // line is 8 bytes of name plus 16376 bytes, exactly 16384 without its CRLF; an interim 100
    // reply must be skipped.
    const Case cases[] = {
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 120\r\n\r\n" + body120, false, body120},
        {"until close", "HTTP/1.1 200 OK\r\n\r\n[Cena]\r\n30x45=1\r\n", true, "[Cena]\r\n30x45=1\r\n"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\n" + chunk + "\r\n0\r\n\r\n", false, chunk},
        {"chunk size with extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n3 ext\r\nabc\r\n0\r\n\r\n", false, "abc"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, ""},
        {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, ""},
        {"a line of 16384 bytes", "HTTP/1.1 200 OK\r\nX-Long: " + std::string(16384 - 8, 'x') + "\r\nContent-Length: 1\r\n\r\nx",
         false, "x"},
        {"continue first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false, "x"},
    };
    for (const auto& c : cases) {
        // closeAfter has the server close once the reply is sent, which is the only way the
        // until-close body can end.
        server.reply(c.reply, c.closeAfter);
        EXPECT_EQ(fetch(), c.body) << c.what;
    }
}

TEST_F(HttpClientTest, EveryOtherReplyIsAnErrorAndTheSinkGetsNothing)
{
    // Redirects, client and server errors, a 200 that still names a Location, and a first line
    // that is no status line must all fail.
    const std::string replies[] = {
        "HTTP/1.1 301 Moved Permanently\r\nLocation: http://x/\r\nContent-Length: 5\r\n\r\nmoved",
        "HTTP/1.1 302 Found\r\nLocation: http://x/\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 22\r\n\r\n<html>Not found</html>",
        "HTTP/1.1 200 OK\r\nLocation: http://x/\r\nContent-Length: 3\r\n\r\nabc",
        "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 3\r\n\r\nerr",
        "garbage\r\nContent-Length: 0\r\n\r\n",
    };
    for (const std::string& reply : replies) {
        server.reply(reply);
        std::string error;
        EXPECT_EQ(fetch(&error), "") << reply;
        // The error text is the status line alone, up to its first CR.
        EXPECT_EQ(error, reply.substr(0, reply.find('\r'))) << "the error carries the status line";
    }
    EXPECT_EQ(server.connections(), 1) << "error bodies were read, so the connection served on";
}

TEST_F(HttpClientTest, KeepsCookiesAndTheConnectionUntilTheServerCloses)
{
    // Both Set-Cookie and Set-Cookie2 are kept, without their attributes, and sent back on the
    // next request.
    server.reply("HTTP/1.1 200 OK\r\nSet-Cookie: sesja=abc123; Path=/; HttpOnly\r\nSet-Cookie2: b=2\r\nContent-Length: 1\r\n\r\n1");
    // The Connection value must be matched despite case and a trailing space, so the third reply
    // needs a new connection.
    server.reply("HTTP/1.1 200 OK\r\nConnection: Close \r\nContent-Length: 1\r\n\r\n2");
    server.reply("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n3");
    EXPECT_EQ(fetch(), "1");
    EXPECT_EQ(fetch(), "2");
    EXPECT_EQ(fetch(), "3");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].find("Cookie:"), std::string::npos);
    EXPECT_NE(requests[1].find("\r\nCookie: b=2; sesja=abc123\r\n"), std::string::npos) << requests[1];
    EXPECT_EQ(server.connections(), 2) << "reused once, then a new one after \"Connection: close\"";
}

TEST_F(HttpClientTest, LongLinesAndSilenceFail)
{
    // A 20000-byte header line is longer than the reader takes and fails with the line-length
    // error.
    server.reply("HTTP/1.1 200 OK\r\nX-Long: " + std::string(20000, 'x') + "\r\n\r\n");
    std::string error;
    fetch(&error);
    EXPECT_EQ(error, "Max line length exceeded.");

    // With the server silent, a 200 ms read limit must end the wait with TimeoutError.
    HttpClient impatient({.connectTimeout = std::chrono::seconds(5), .readTimeout = std::chrono::milliseconds(200)});
    server.stopAnswering();
    EXPECT_THROW(impatient.get(url(), [](std::string_view) {}), TimeoutError);
}

// Regression: a server sending a byte now and then was never silent for the time-out, and a price
// list of 240 bytes at one byte every 50 s would have held the form for hours.
TEST_F(HttpClientTest, AReplyThatComesTooSlowlyFailsAtTheLimitForTheWholeReply)
{
    HttpClient client({.connectTimeout = std::chrono::seconds(5), .readTimeout = std::chrono::seconds(1)});
    // Each pause is 100 ms, well inside the 1 s limit, yet 18 body bytes at that pace would take
    // 1.8 s, so only a limit on the whole reply can stop it.
    server.trickle("HTTP/1.1 200 OK\r\nContent-Length: 18\r\n\r\n", "[Data]\r\nrok=2030\r\n", std::chrono::milliseconds(100));
    try {
        client.get(url(), [](std::string_view) {});
        ADD_FAILURE() << "a reply slower than the limit was taken";
    } catch (const NetError& error) {
        EXPECT_STREQ(error.what(), "The whole reply did not come within 1 s");
    }
}

// Regressions: a body cut short, a broken chunk size and a close inside the headers each passed for
// a whole reply (and a cut price list replaced the good one); endless header lines grew memory
// without end.
TEST_F(HttpClientTest, HostileRepliesFailWithoutHanging)
{
    std::string endless;
    for (int i = 0; i < 40; ++i)
        endless += "HTTP/1.1 100 Continue\r\n\r\n";
    std::string headerFlood = "HTTP/1.1 200 OK\r\n";
    while (headerFlood.size() < (1 << 20))
        headerFlood += "X-Flood: " + std::string(100, 'f') + "\r\n";
    const std::string closed = "Connection closed by peer";
    struct Case {
        std::string reply;
        bool closeAfter;
        std::string body, error;
    };
    // A close inside headers, a 20-digit chunk size, a bad size after a good chunk, a missing last
    // chunk, an oversized chunk cut short and a short Content-Length body each fail; bytes read
    // before the failure still reach the sink.
    const Case cases[] = {
        {endless, false, "", "Too many interim replies"},
        {headerFlood, true, "", "The header section is longer than 65536 bytes"},
        {"HTTP/1.1 200 OK\r\nContent-Le", true, "", closed},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\nabc\r\n", true, "",
         "Broken chunk size line: ffffffffffffffffffff"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n", true, "abc",
         "Broken chunk size line: zz"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", true, "abc", closed},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\nabc", true, "abc", closed},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc", true, "abc", ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, "abc", closed + " before the whole body came"},
    };
    for (const auto& c : cases) {
        server.reply(c.reply, c.closeAfter);
        std::string error;
        EXPECT_EQ(fetch(&error), c.body) << c.reply.substr(0, 60);
        EXPECT_EQ(error, c.error) << c.reply.substr(0, 60);
    }
    server.reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    EXPECT_EQ(fetch(), "ok") << "the client goes on working";
}

// Regression: a 300 MB error page was kept whole in memory. It is dropped as it comes; past 1 MiB
// the connection is given up.
TEST_F(HttpClientTest, AHugeErrorPageIsDroppedAndTheConnectionClosed)
{
    // Only 3 MiB of the announced 300000000 bytes is sent, enough to pass the point where the
    // client stops reading the error body.
    server.reply("HTTP/1.1 404 Not Found\r\nContent-Length: 300000000\r\n\r\n" + std::string(3 << 20, 'e'));
    server.reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    std::string error;
    EXPECT_EQ(fetch(&error), "");
    EXPECT_EQ(error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(fetch(), "ok");
    // Abandoning the body costs the connection, so the next request opens a second one.
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(HttpClientTest, AnErrorFromTheSinkEndsTheRequest)
{
    server.reply("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
    // The sink's exception leaves get as is, and the body left unread means the next request needs
    // a new connection.
    EXPECT_THROW(client.get(url(), [](std::string_view) { throw Error("too big"); }), Error);
    server.reply("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
    EXPECT_EQ(fetch(), "x");
    EXPECT_EQ(server.connections(), 2);
}

} // namespace
} // namespace fotozam::net
