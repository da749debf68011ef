/*
 * Tests where the program keeps the customer's files and finds the laboratory's files, given the
 * executable's path and the folders a launcher names. Also tested: when a copy must use the user's
 * folder instead of its own, when the laboratory's shipped price list replaces the customer's, and
 * how a folder is checked for writing. Every case works in temporary folders, and paths are
 * compared in the running system's native form.
 */
#include "order/ProgramFolders.h"

#include "common/Files.h"
#include "common/Paths.h"
#include "order/PriceList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace fotozam::order {
namespace {

using test::readFile;
using test::TempFolder;
using test::writeFile;

TEST(ProgramFolders, EachFolderTheLauncherDoesNotNameIsTheExecutables)
{
    struct Case {
        const char* own;
        const char* laboratory;
        ProgramFolders expected;
    };
    // A folder left empty becomes the executable's folder. Every result ends in a separator, even
    // when the given one did not.
    const Case cases[] = {
        {"", "", {"/opt/x/", "/opt/x/"}},
        {"/home/ala/.local/share/fotozam", "/etc/fotozam/", {"/home/ala/.local/share/fotozam/", "/etc/fotozam/"}},
        {"/home/ala/f", "", {"/home/ala/f/", "/opt/x/"}},
    };
    // Each path in the running system's own form.
    const auto native = [](const std::string& path) { return utf8Of(pathOf(path).make_preferred()); };
    for (const Case& c : cases) {
        const ProgramFolders folders = programFolders(native("/opt/x/fotozam"), native(c.own), native(c.laboratory));
        EXPECT_EQ(folders.own, native(c.expected.own)) << c.own;
        EXPECT_EQ(folders.laboratory, native(c.expected.laboratory)) << c.own;
    }
}

TEST(ProgramFolders, ACopyInAFolderItCannotWriteKeepsTheCustomersFilesInTheUsersFolder)
{
    TempFolder folder;
    // plik is a file, so nothing can be created or written beneath it; that stands in for a copy
    // placed in a folder it cannot write.
    writeFile(folder.file("plik"), "");
    const std::string user = folder.file("Dane aplikacji");
    // A writable folder without the installed marker gives the empty result.
    EXPECT_EQ(ownFolderWithoutLauncher(folder.file("fotozam.exe"), user), "") << "a portable copy";
    EXPECT_EQ(ownFolderWithoutLauncher(folder.file("plik/fotozam.exe"), user),
              EnsureTrailingDelimiter(EnsureTrailingDelimiter(user) + "Fotozam"));
    // With no user folder to go to, the result stays empty.
    EXPECT_EQ(ownFolderWithoutLauncher(folder.file("plik/fotozam.exe"), ""), "") << "no per-user folder";
    // Started by its installer with rights to write its folder, an installed copy still keeps nothing there.
    writeFile(folder.file(kInstalledMarkerName), "");
    EXPECT_EQ(ownFolderWithoutLauncher(folder.file("fotozam.exe"), user),
              EnsureTrailingDelimiter(EnsureTrailingDelimiter(user) + "Fotozam"));
}

std::string priceList(int year, int month, int day, const std::string& price)
{
    // Builds a price list text that runs to the given day and prices 10x15 at price.
    return "[Data]\r\nrok=" + std::to_string(year) + "\r\nmc=" + std::to_string(month) + "\r\ndn=" + std::to_string(day)
           + "\r\n[Cena]\r\n10x15=" + price + "\r\n";
}

TEST(ShippedPriceList, ReachesTheCustomerWhenTheirsIsMissingOlderOrUnreadable)
{
    struct Case {
        const char* what;
        std::optional<std::string> own;
        std::optional<std::string> shipped;
        bool copied;
    };
    // The shipped list is copied when the customer has none, or theirs runs to an earlier day, or
    // names a day that does not exist (30 February). It is not copied when theirs is as new or
    // newer, or when the laboratory's is unreadable or missing.
    const Case cases[] = {
        {"none of the customer's", std::nullopt, priceList(2027, 1, 31, "0,50"), true},
        {"the customer's runs to an earlier day", priceList(2026, 12, 31, "0,40"), priceList(2027, 1, 31, "0,50"), true},
        {"the customer's names no day", "[Data]\r\nrok=2026\r\nmc=2\r\ndn=30\r\n", priceList(2027, 1, 31, "0,50"), true},
        {"the customer downloaded a newer one", priceList(2027, 2, 28, "0,45"), priceList(2027, 1, 31, "0,50"), false},
        {"the same day", priceList(2027, 1, 31, "0,45"), priceList(2027, 1, 31, "0,50"), false},
        {"the laboratory's names no day", priceList(2026, 1, 31, "0,45"), "[Data]\r\nmc=13\r\n", false},
        {"the laboratory ships none", priceList(2026, 1, 31, "0,45"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        TempFolder own;
        TempFolder laboratory;
        if (c.own)
            writeFile(own.file(".setcen.txt"), *c.own);
        if (c.shipped)
            writeFile(laboratory.file(".setcen.txt"), *c.shipped);
        // Both folders are given with a trailing slash.
        EXPECT_EQ(takeShippedPriceList({own.path() + "/", laboratory.path() + "/"}), c.copied) << c.what;
        // After the call, the customer's file must hold the shipped text if it was copied, or be
        // unchanged otherwise.
        const std::optional<std::string> expected = c.copied ? c.shipped : c.own;
        if (expected) {
            EXPECT_EQ(readFile(own.file(".setcen.txt")), *expected) << c.what;
        }
    }
}

TEST(ShippedPriceList, OneFolderForBothCopiesNothing)
{
    TempFolder folder;
    writeFile(folder.file(".setcen.txt"), priceList(2027, 1, 31, "0,50"));
    // When both folders are the same, nothing may be copied.
    EXPECT_FALSE(takeShippedPriceList({folder.path() + "/", folder.path() + "/"}));
}

TEST(ProgramFolders, AFolderThatCannotBeWrittenSaysWhy)
{
    test::TempFolder folder;
    test::writeFile(folder.file("plik"), "");
    // std::nullopt means the folder can be written. A missing one is created, and the trial write
    // leaves it empty.
    EXPECT_EQ(whyNotWritable(folder.path()), std::nullopt);
    EXPECT_EQ(whyNotWritable(folder.file("nowy/fotozam")), std::nullopt) << "a missing one is made";
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("nowy/fotozam")));
    EXPECT_EQ(std::filesystem::directory_iterator(folder.file("nowy/fotozam")), std::filesystem::directory_iterator())
        << "the trial leaves nothing";
    // Beneath a file, the answer must be a non-empty reason.
    const auto underAFile = whyNotWritable(folder.file("plik/fotozam"));
    ASSERT_TRUE(underAFile);
    EXPECT_FALSE(underAFile->empty());
}

} // namespace
} // namespace fotozam::order
