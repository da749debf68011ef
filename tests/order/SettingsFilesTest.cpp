/*
 * Checks how order settings are read and stored. `readServerSettings` is given an INI file with
 * CRLF line endings and a `[Dane]` section, or no file at all, and each case gets a fresh
 * `TempFolder`. The address and list-matching helpers are called directly on strings. Every
 * `EXPECT_EQ` in a loop streams its input, so a failing case names the text that caused it.
 */
#include "order/SettingsFiles.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace fotozam::order {
namespace {

using test::TempFolder;
using test::writeFile;

// Without a file, the built-in hosts, ports and account are returned, and `sessions` stays empty
// rather than taking a default count.
TEST(ServerSettings, AMissingFileGivesTheBuiltInServersAndTheFixedAccount)
{
    TempFolder folder;
    const ServerSettings settings = readServerSettings(folder.file("fsrv.ini"));
    EXPECT_EQ(settings.caption, "FTP");
    EXPECT_EQ(settings.ftp.host, "ftp.fotolab.example");
    EXPECT_EQ(settings.ftp.port, 21);
    EXPECT_EQ(settings.ftp.user, "scjsxrr");
    EXPECT_EQ(settings.ftp.password, "wilmrot4kan");
    EXPECT_EQ(settings.webHost, "www.fotolab.example");
    EXPECT_EQ(settings.webPort, 80);
    EXPECT_EQ(settings.ftp.sessions, std::nullopt);
}

// `Polaczenia` is clamped into 1..8, even beyond the range of `int` (`"99999999999"` gives 8,
// `"-2"` gives 1). Surrounding spaces are ignored (`" 4 "` gives 4). Empty text, or a number with
// trailing letters, leaves no value.
TEST(ServerSettings, TheSessionsAreOneToEight)
{
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"1", 1}, {"5", 5}, {"8", 8}, {"9", 8}, {"100", 8}, {"0", 1}, {"-2", 1}, {"", std::nullopt}, {"trzy", std::nullopt},
        {"2x", std::nullopt}, {" 4 ", 4}, {"99999999999", 8}, {"-99999999999", 1},
    };
    for (const auto& [text, sessions] : cases) {
        TempFolder folder;
        // A new folder for each case, so a file written for one text is never read for the next.
        writeFile(folder.file("fsrv.ini"), "[Dane]\r\nPolaczenia=" + text + "\r\n");
        EXPECT_EQ(readServerSettings(folder.file("fsrv.ini")).ftp.sessions, sessions) << text;
    }
}

// One server case: the lines appended after `Nazwa`, and the hosts and ports expected from them.
struct ServerCase {
    std::string lines;
    std::string ftpHost;
    int ftpPort;
    std::string webHost;
    int webPort;
};

TEST(ServerSettings, ReadsHostsAndTheOptionalPorts)
{
    // A `Port` outside 1..65535, or one with trailing letters, falls back to 21 (`"65536"` and
    // `"21x"` both give 21). `Www` may carry `:port`; a non-numeric one (`:http`) is dropped and
    // keeps 80. A bracketed IPv6 host keeps its brackets, and `[::1]:81` splits into `"[::1]"` and
    // 81.
    const ServerCase cases[] = {
        {"Host=ftp.lab.pl\r\n", "ftp.lab.pl", 21, "www.fotolab.example", 80},
        {"Host=127.0.0.1\r\nPort=2121\r\nWww=127.0.0.1:8080\r\n", "127.0.0.1", 2121, "127.0.0.1", 8080},
        {"Port=0\r\nWww=www.lab.pl\r\n", "ftp.fotolab.example", 21, "www.lab.pl", 80},
        {"Port=65536\r\nWww=www.lab.pl:http\r\n", "ftp.fotolab.example", 21, "www.lab.pl", 80},
        {"Port= 990 \r\nWww=[::1]:81\r\n", "ftp.fotolab.example", 990, "[::1]", 81},
        {"Port=21x\r\n", "ftp.fotolab.example", 21, "www.fotolab.example", 80},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        // `Nazwa` becomes the caption, so every case also checks that it replaces `"FTP"`.
        writeFile(folder.file("fsrv.ini"), "[Dane]\r\nNazwa=Fotolab\r\n" + c.lines);
        const ServerSettings settings = readServerSettings(folder.file("fsrv.ini"));
        EXPECT_EQ(settings.caption, "Fotolab");
        EXPECT_EQ(settings.ftp.host, c.ftpHost) << c.lines;
        EXPECT_EQ(settings.ftp.port, c.ftpPort) << c.lines;
        EXPECT_EQ(settings.webHost, c.webHost) << c.lines;
        EXPECT_EQ(settings.webPort, c.webPort) << c.lines;
    }
}

// Each line break is stored as the six characters `%13%10` and decoded back. An address made only
// of breaks round-trips too.
TEST(CustomerData, AddressLineBreaksBecomeSixCharactersAndBack)
{
    const std::pair<std::string, std::string> cases[] = {
        {"ul. Długa 1\n00-001 Warszawa", "ul. Długa 1%13%1000-001 Warszawa"},
        {"ul. Długa 1\n", "ul. Długa 1%13%10"},
        {"\n\n", "%13%10%13%10"},
        {"bez łamania", "bez łamania"},
    };
    for (const auto& [address, stored] : cases) {
        EXPECT_EQ(encodeAddress(address), stored);
        EXPECT_EQ(decodeAddress(stored), address);
    }
    // A CR LF pair encodes as one break, so the round trip gives `"a\nb"` and not the original.
    EXPECT_EQ(encodeAddress("a\r\nb"), "a%13%10b");
    // Only the complete six-character sequence decodes; a cut-off `%13%1` at the end stays as
    // text.
    EXPECT_EQ(decodeAddress("a%13%10b%13%1"), "a\nb%13%1");
    // `%13` not followed by `%10` is left as it is.
    EXPECT_EQ(decodeAddress("a%13%10%13b"), "a\n%13b");
}

// The first item equal without letter case wins, Polish letters included: `"MATOWY"` gives 1, not
// 2.
TEST(CustomerData, SelectsTheFirstItemEqualWithoutLetterCase)
{
    const std::vector<std::string> items = {"Błyszczący", "Matowy", "matowy"};
    EXPECT_EQ(matchingItem(items, "MATOWY"), 1);
    EXPECT_EQ(matchingItem(items, "BŁYSZCZĄCY"), 0);
    // A trailing space, a prefix or empty text matches nothing and gives 0, the same index as a
    // match on the first item.
    EXPECT_EQ(matchingItem(items, "Matowy "), 0);
    EXPECT_EQ(matchingItem(items, "Mat"), 0);
    EXPECT_EQ(matchingItem(items, ""), 0);
}

} // namespace
} // namespace fotozam::order
