/*
 * Checks the path helpers in both PathStyle forms, so Windows and POSIX rules are tested whatever
 * the host system is. It covers adding a trailing delimiter, splitting a path into folder and file
 * name, turning a file URL's path into a system path, the application title taken from an
 * executable's name, and finding the running executable.
 */
#include "common/Paths.h"

#include "common/Files.h"

#include <gtest/gtest.h>

namespace fotozam {
namespace {

struct PathCase {
    std::string path;
    PathStyle style;
    std::string expected;
};

TEST(Paths, EnsureTrailingDelimiter)
{
    // Under Windows style a single letter is read as a drive and gains ":\\", so "d" becomes
    // "d:\\", while "1" and "ab" only gain a backslash. A bare drive "C:" stays as it is, and an
    // empty path stays empty in both styles.
    const PathCase cases[] = {
        {"", PathStyle::Windows, ""},
        {"C:\\Foto", PathStyle::Windows, "C:\\Foto\\"},
        {"C:\\Foto\\", PathStyle::Windows, "C:\\Foto\\"},
        {"C:\\", PathStyle::Windows, "C:\\"},
        {"C:", PathStyle::Windows, "C:"},
        {"d", PathStyle::Windows, "d:\\"},
        {"Z", PathStyle::Windows, "Z:\\"},
        {"1", PathStyle::Windows, "1\\"},
        {"ab", PathStyle::Windows, "ab\\"},
        {"\\\\serwer\\zdjęcia", PathStyle::Windows, "\\\\serwer\\zdjęcia\\"},
        {"", PathStyle::Posix, ""},
        {"/home/ola/Zdjęcia", PathStyle::Posix, "/home/ola/Zdjęcia/"},
        {"/home/ola/", PathStyle::Posix, "/home/ola/"},
        {"/", PathStyle::Posix, "/"},
        {"d", PathStyle::Posix, "d/"},
        {"C:", PathStyle::Posix, "C:/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnsureTrailingDelimiter(c.path, c.style), c.expected) << c.path;
}

TEST(Paths, SplitsFolderAndFileName)
{
    EXPECT_EQ(fileNamePart("C:\\Foto\\a.jpg", PathStyle::Windows), "a.jpg");
    // "C:a.jpg" has no backslash, so the drive's colon alone marks where the file name starts.
    EXPECT_EQ(fileNamePart("C:a.jpg", PathStyle::Windows), "a.jpg");
    EXPECT_EQ(fileNamePart("/home/ola/łąka.JPG", PathStyle::Posix), "łąka.JPG");
    EXPECT_EQ(fileNamePart("a.jpg", PathStyle::Posix), "a.jpg");
    EXPECT_EQ(folderPart("C:\\Foto\\a.jpg", PathStyle::Windows), "C:\\Foto\\");
    EXPECT_EQ(folderPart("/opt/fotozam/fotozam", PathStyle::Posix), "/opt/fotozam/");
    // With no delimiter in the path there is no folder part, and the result is empty rather than
    // ".".
    EXPECT_EQ(folderPart("fotozam", PathStyle::Posix), "");
}

TEST(Paths, AFileUrlNamesAPathInTheSystemsForm)
{
    // Under Windows style the slash before a drive letter is dropped and the other slashes become
    // backslashes. Under POSIX style "/C:/x" is an ordinary absolute path and is left as it is.
    const PathCase cases[] = {
        {"/C:/Zdjęcia/plaża.jpg", PathStyle::Windows, "C:\\Zdjęcia\\plaża.jpg"},
        {"/c:", PathStyle::Windows, "c:"},
        {"/home/ola/łąka.jpg", PathStyle::Posix, "/home/ola/łąka.jpg"},
        {"/C:/x", PathStyle::Posix, "/C:/x"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(pathOfFileUrl(c.path, c.style), c.expected) << c.path;
}

// Capitalised: the program's title heads its boxes, whatever the case of its executable's name.
TEST(Paths, ApplicationTitleIsTheFileNameUpToItsFirstFullStopCapitalisedThenInLowerCase)
{
    // Only the text before the first full stop counts, so "ZAMÓWIENIA.v2.exe" gives "Zamówienia"
    // and ".hidden" gives an empty title. Capitalising works on whole UTF-8 letters, as "łÓDŹ"
    // shows, and a name that begins with a digit is left as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/fotozam/fotozam", "Fotozam"},
        {"/opt/FOTOZAM.EXE", "Fotozam"},
        {"/x/ZAMÓWIENIA.v2.exe", "Zamówienia"},
        {"/x/łÓDŹ", "Łódź"},
        {"/x/7zip", "7zip"},
        {"/x/.hidden", ""},
    };
    // Each path in the running system's own form.
    for (const auto& [path, title] : cases)
        EXPECT_EQ(applicationTitle(utf8Of(pathOf(path).make_preferred())), title) << path;
}

TEST(Paths, FindsTheRunningExecutable)
{
    // The stem is compared, so the check holds whether or not the executable's name has an
    // extension; it expects the test binary's own name.
    EXPECT_EQ(utf8Of(pathOf(fileNamePart(executablePath())).stem()), "common_tests");
}

} // namespace
} // namespace fotozam
