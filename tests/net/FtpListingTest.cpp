/*
 * Checks the parsers for single MLSD and LIST lines against a table of lines as servers write
 * them, then checks how DirectoryListing answers whether a name is held. Each table row picks the
 * parser by its mlsd flag and expects either a ListedEntry of name, plain-file flag and optional
 * size, or no entry at all. The second test shows that DirectoryListing calls a missing name
 * Absent only when every line of the listing parsed, and NotKnown when some line could not be
 * read.
 */
#include "net/FtpListing.h"

#include <gtest/gtest.h>

namespace fotozam::net {
namespace {

TEST(FtpListing, LinesAsServersWriteThem)
{
    using Entry = std::optional<ListedEntry>;
    const struct {
        const char* line;
        bool mlsd;
        // No value means the line must be rejected; the rows expect a size only where the line
        // carries one for a plain file, so directories and links get none.
        Entry entry;
    } cases[] = {
        {"type=file;size=1234;modify=20261214090100; a.jpg", true, ListedEntry{"a.jpg", true, 1234}},
        {"Type=File;Size=7;UNIX.mode=0644; zdjęcie z wakacji.jpg", true, ListedEntry{"zdjęcie z wakacji.jpg", true, 7}},
        {"type=file;modify=20261214090100; no size.jpg", true, ListedEntry{"no size.jpg", true, std::nullopt}},
        {"type=dir;sizd=4096; F", true, ListedEntry{"F", false, std::nullopt}},
        {"type=cdir; .", true, ListedEntry{".", false, std::nullopt}},
        {"size=12; untyped.jpg", true, std::nullopt},
        {"type=file;size=12;", true, std::nullopt},
        {"-rw-r--r--    1 ftp      ftp        200000 Dec 14 09:01 a.jpg", false, ListedEntry{"a.jpg", true, 200000}},
        {"-rw-r--r-- 1 owner 5 Jan  3  2025 no group.jpg", false, ListedEntry{"no group.jpg", true, 5}},
        {"-rw-r--r-- 1 ftp ftp 9 Dec 14 09:01  leading space.jpg", false, ListedEntry{" leading space.jpg", true, 9}},
        {"-rw-r--r-- 1 ftp ftp 9 Dec 14 09:01 Dec 14 09:01.jpg", false, ListedEntry{"Dec 14 09:01.jpg", true, 9}},
        {"drwxr-xr-x 2 ftp ftp 4096 Dec 14 09:01 F", false, ListedEntry{"F", false, std::nullopt}},
        {"lrwxrwxrwx 1 ftp ftp 5 Dec 14 09:01 link.jpg -> a.jpg", false, ListedEntry{"link.jpg", false, std::nullopt}},
        {"12-14-26  09:01AM               200000 a.jpg", false, ListedEntry{"a.jpg", true, 200000}},
        {"12-14-2026  09:01PM       <DIR>          F", false, ListedEntry{"F", false, std::nullopt}},
        {"-rw-r--r-- 1 ftp ftp 12x Dec 14 09:01 a.jpg", false, std::nullopt},
        {"-rw-r--r-- 1 ftp ftp 12 Dec 14 09:01", false, std::nullopt},
        {"a.jpg", false, std::nullopt},
        {"", false, std::nullopt},
    };
    // The line is streamed into the failure message so a failing row names itself; two empty
    // optionals compare equal, so rejected lines pass by both being empty.
    for (const auto& c : cases)
        EXPECT_EQ(c.mlsd ? parseMlsdLine(c.line) : parseListLine(c.line), c.entry) << c.line;
}

TEST(FtpListing, AFileNotListedIsAbsentOnlyWhenEveryLineWasRead)
{
    using Presence = DirectoryListing::Presence;
    // The total line and the trailing blank line must not count as unread lines, since c.jpg still
    // has to come out Absent below.
    const DirectoryListing whole("total 3\r\n-rw-r--r-- 1 ftp ftp 10 Dec 14 09:01 a.jpg\r\n"
                                 "drwxr-xr-x 2 ftp ftp 4096 Dec 14 09:01 b.jpg\r\n\r\n",
                                 DirectoryListing::Format::List);
    EXPECT_EQ(whole.held("a.jpg").presence, Presence::Present);
    EXPECT_EQ(whole.held("a.jpg").size, 10u);
    EXPECT_EQ(whole.held("c.jpg").presence, Presence::Absent);
    // A directory of that name is listed, so the file can be called neither present nor absent.
    EXPECT_EQ(whole.held("b.jpg").presence, Presence::NotKnown) << "a directory of the name";
    // Lookup is case-sensitive, so A.JPG does not match the listed a.jpg.
    EXPECT_EQ(whole.held("A.JPG").presence, Presence::Absent) << "names as the server holds them";

    // The second line parses as nothing, which leaves this listing incomplete.
    const DirectoryListing partly("type=file;size=10; a.jpg\nsomething else\n", DirectoryListing::Format::Mlsd);
    EXPECT_EQ(partly.held("a.jpg").presence, Presence::Present);
    EXPECT_EQ(partly.held("c.jpg").presence, Presence::NotKnown) << "the line not read may be it";
    // An empty listing has no unread line, so any name in it is Absent.
    EXPECT_EQ(DirectoryListing("", DirectoryListing::Format::Mlsd).held("a.jpg").presence, Presence::Absent);
}

} // namespace
} // namespace fotozam::net
