/*
 * Tests the pieces that read FTP control-channel replies: FtpReplyAssembler, which takes one line
 * at a time and says when a reply is complete, and parsers for PASV addresses, 257 directory
 * replies and FEAT capability lists. The assembler cases fix the multi-line rule: a reply ends on
 * the first line that is digits alone or digits followed by a space, while other lines, even ones
 * starting with another code and a hyphen, become text with leading spaces trimmed. Blank lines
 * before a reply are skipped, but one inside a reply is kept as text.
 */
#include "net/FtpReply.h"

#include <gtest/gtest.h>

namespace fotozam::net {
namespace {

// One assembler run: the lines fed in, and the code and text lines the finished reply must hold.
struct ReplyCase {
    const char* what;
    std::vector<std::string> lines;  // the last one ends the reply
    int code;
    std::vector<std::string> text;
};

TEST(FtpReply, AssemblesRepliesLineByLine)
{
    const ReplyCase cases[] = {
        {"one line", {"220 Ready"}, 220, {"Ready"}},
        {"blank lines ahead are skipped", {"", "", "331 Password"}, 331, {"Password"}},
        {"several lines", {"211-Features:", " PASV", " SITE ZONE;UTIME", "211 End"}, 211, {"Features:", "PASV", "SITE ZONE;UTIME", "End"}},
        {"code-only last line", {"211-Features:", " PRET", "211"}, 211, {"Features:", "PRET", ""}},
        {"a short digits-only line ends it", {"22"}, 22, {""}},
        {"other codes inside are text", {"230-Welcome", "220-other", "  spaced", "230 Done"}, 230,
         {"Welcome", "220-other", "spaced", "Done"}},
        {"any code and a space ends it", {"230-Welcome", "220 early"}, 220, {"230-Welcome", "early"}},
        {"a blank line inside is text", {"220-Hello", "", "220 Ready"}, 220, {"Hello", "", "Ready"}},
    };
    for (const auto& c : cases) {
        FtpReplyAssembler assembler;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(assembler.add(c.lines[i]), i + 1 == c.lines.size()) << c.what << " line " << i;
        EXPECT_EQ(assembler.reply().code, c.code) << c.what;
        EXPECT_EQ(assembler.reply().lines, c.text) << c.what;
    }
    FtpReplyAssembler assembler;
    assembler.add("550-No such file");
    assembler.add("550 or folder");
    // text() puts the code and a space back before the first line only, and joins the lines with
    // newlines.
    EXPECT_EQ(assembler.reply().text(), "550 No such file\nor folder");
}

TEST(FtpReply, ReadsThePassiveAddressWithOrWithoutParentheses)
{
    // The last two numbers are the port bytes, port = high * 256 + low: 4,1 gives 4*256+1 = 1025
    // and 195,80 gives 195*256+80 = 50000. Spaces around numbers are ignored, a seventh number is
    // dropped, and whatever precedes the first number stays in the host.
    const std::pair<std::string, PassiveAddress> cases[] = {
        {"Entering Passive Mode (127,0,0,1,4,1)", {"127.0.0.1", 1025}},
        {"Entering Passive Mode 10,1,2,3,195,80", {"10.1.2.3", 50000}},
        {"  =127,0,0,1,4,1  ", {"=127.0.0.1", 1025}},
        {"OK (192,168,1,2, 4 , 1 ).", {"192.168.1.2", 1025}},
        {"(127,0,0,1,255,255,9)", {"127.0.0.1", 65535}},
    };
    for (const auto& [line, address] : cases) {
        const PassiveAddress parsed = parsePasvReply(line);
        EXPECT_EQ(parsed.host, address.host) << line;
        EXPECT_EQ(parsed.port, address.port) << line;
    }
    // A non-number, too few numbers, an empty line, a byte above 255 and port zero must each
    // throw.
    for (const char* line : {"Entering Passive Mode (127,0,0,1,x,1)", "(127,0,0,1,4)", "", "(1,2,3,4,256,0)", "(1,2,3,4,0,0)"})
        EXPECT_THROW(parsePasvReply(line), FtpError) << line;
}

TEST(FtpReply, ReadsTheDirectoryOfA257Reply)
{
    // The directory is the text inside the first pair of quotes, a doubled quote standing for one;
    // with no opening or no closing quote there is no value.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"\"/home/lab/2026_12_09_Jan\" is the current directory", "/home/lab/2026_12_09_Jan"},
        {"\"/\"", "/"},
        {"\"/say \"\"hi\"\"\" created", "/say \"hi\""},
        {"\"C:\\Zamowienia\\a b\" is current", "C:\\Zamowienia\\a b"},
        {"\"\"", ""},
        {"/no/quotes", std::nullopt},
        {"\"/never closed", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [line, directory] : cases)
        EXPECT_EQ(parseDirectoryReply(line), directory) << line;
}

TEST(FtpReply, FindsCapabilitiesByTheirFirstWord)
{
    // Only the indented lines between the first and last count, three here, and each is known by
    // its first word, matched without regard to case, so ZONE after SITE is not one.
    FtpReply feat{211, {"Features:", " PRET", " site zone;utime", " MLST type*;size*;", "End"}};
    const auto capabilities = capabilitiesOf(feat);
    EXPECT_EQ(capabilities.size(), 3u);
    EXPECT_TRUE(hasCapability(capabilities, "PRET"));
    EXPECT_TRUE(hasCapability(capabilities, "pret"));
    EXPECT_TRUE(hasCapability(capabilities, "SITE"));
    EXPECT_FALSE(hasCapability(capabilities, "ZONE"));
    // A refused FEAT gives no capabilities.
    EXPECT_TRUE(capabilitiesOf({500, {"Unknown command"}}).empty());
}

} // namespace
} // namespace fotozam::net
