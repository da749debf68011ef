/*
 * Checks that program settings survive a trip through text and through a file. programSettingsText
 * writes a ProgramSettings and parseProgramSettings reads it back, skipping any line it cannot
 * read. ProgramSettingsFile loads a path and rewrites it through change(), which reports whether
 * the write succeeded.
 */
#include "desk/ProgramSettings.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace fotozam::desk {
namespace {

// Any bytes in a folder, a host or a user come back as they were.
TEST(ProgramSettings, EveryValueComesBackByteForByte)
{
    ProgramSettings settings;
    // Tab, newline, backslash, a control byte and a non-ASCII byte all have to be escaped on
    // writing and restored on reading.
    settings.lastPhotoFolder = "C:\\Zdjęcia\\tab\there\nnew line\x01\xff";
    settings.sessionLimits[{"ftp.lab.example", 21, "klient"}] = 2;
    // Tabs, newlines and a backslash sit inside the host and the user, which are the same
    // characters that separate and escape a limit line's fields.
    settings.sessionLimits[{"lab\tżółw\n", 2121, "użytkownik=\\x"}] = 1;
    EXPECT_EQ(parseProgramSettings(programSettingsText(settings)), settings);
}

// A damaged line, or one of a newer program, costs only itself.
TEST(ProgramSettings, LinesThatCannotBeReadAreLeftOut)
{
    // Only the "a" limit line is whole. The others lack the count, have a non-numeric port or a
    // zero limit, or the folder holds the unknown escape \q. The unknown Jezyk key and the line
    // without '=' are dropped as well.
    const ProgramSettings read = parseProgramSettings("Jezyk=uk\n"
                                                      "LimitPolaczen=a\t21\tu\t2\n"
                                                      "LimitPolaczen=b\t21\tu\n"
                                                      "LimitPolaczen=c\tx\tu\t2\n"
                                                      "LimitPolaczen=d\t21\tu\t0\n"
                                                      "OstatniKatalogZdjec=bad\\q\n"
                                                      "no equals sign\n");
    // The folder line with the bad escape is dropped whole, so the folder keeps its default empty
    // value.
    EXPECT_EQ(read.lastPhotoFolder, "");
    EXPECT_EQ(read.sessionLimits, (std::map<ServerAccount, int>{{{"a", 21, "u"}, 2}}));
}

TEST(ProgramSettings, TheFileIsWrittenAtEachChangeAndReadAtTheNextStart)
{
    test::TempFolder folder;
    const std::string path = folder.file(".ustawienia-programu");
    // A path with no file reads as default settings.
    EXPECT_EQ(ProgramSettingsFile(path).current(), ProgramSettings{}) << "none there";
    ProgramSettingsFile file(path);
    EXPECT_TRUE(file.change([](ProgramSettings& settings) { settings.sessionLimits[{"h", 21, "u"}] = 3; }));
    EXPECT_EQ(ProgramSettingsFile(path).current().sessionLimits.at({"h", 21, "u"}), 3);
    // The folder "brak" does not exist, so writing fails and change() returns false.
    EXPECT_FALSE(ProgramSettingsFile(folder.file("brak/.ustawienia-programu")).change([](ProgramSettings&) {}));
}

} // namespace
} // namespace fotozam::desk
