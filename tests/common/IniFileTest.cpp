/*
 * Checks IniFile's reading and writing against files written byte for byte into a temporary
 * folder. Reads go through readString and readInteger, which return the caller's default when the
 * file, section or key is absent. Writes go through writeString; the whole file is then read back
 * and compared, and the folder is checked to hold only that file. Values on disk are code page
 * 1250 unless the file opens with a UTF-8 byte-order mark, and lines may end in CR LF, LF or CR
 * alone. A refused write must raise IniWriteError naming the path and leave the old bytes as they
 * were, and replacing a file must keep its mode and any symbolic link to it.
 */
#include "common/IniFile.h"

#include "common/Error.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <sys/stat.h>

namespace fotozam {
namespace {

using test::readFile;
using test::TempFolder;
using test::writeFile;

// One table row: a label for failures, the file's bytes, the section and key asked for, and the
// string readString must return when its default is "default".
struct ReadCase {
    const char* what;
    std::optional<std::string> file;  // bytes on disk; none: no file
    std::string section, key;
    std::string expected;
};

TEST(IniFile, ReadsValuesByThePlatformRules)
{
    // 3000 characters is more than the 2047-character cap, so the row built from it expects only
    // the first 2047 letters back.
    const std::string longValue(3000, 'a');
    const ReadCase cases[] = {
        {"blanks around the value go", "[Dane]\r\nImie=  Ola \t\r\n", "Dane", "Imie", "Ola"},
        {"double quotes go, blanks inside stay", "[Dane]\r\nImie=\"  Ola \"\r\n", "Dane", "Imie", "  Ola "},
        {"single quotes go", "[Dane]\r\nImie= 'Ola' \r\n", "Dane", "Imie", "Ola"},
        {"unmatched quotes stay", "[Dane]\r\nImie=\"Ola'\r\n", "Dane", "Imie", "\"Ola'"},
        {"a lone quote stays", "[Dane]\r\nImie=\"\r\n", "Dane", "Imie", "\""},
        {"only one pair goes", "[Dane]\r\nImie=\"\"Ola\"\"\r\n", "Dane", "Imie", "\"Ola\""},
        {"names ignore letter case", "[DANE]\r\nIMIE=Ola\r\n", "dane", "imie", "Ola"},
        {"Polish names ignore letter case", "[ZDJ\xCA" "CIA]\r\n\xA3\xD3" "D\x8F=1\r\n", "Zdjęcia", "łódź", "1"},
        {"blanks around the key", "[Dane]\r\n  Imie \t=Ola\r\n", "Dane", "Imie", "Ola"},
        {"an empty value is no default", "[Dane]\r\nImie=\r\n", "Dane", "Imie", ""},
        {"the value keeps equals signs", "[Dane]\r\nAdr=a=b\r\n", "Dane", "Adr", "a=b"},
        {"code page 1250 on disk", "[Dane]\r\nImie=\xA3ukasz \xAF\xB9" "d\r\n", "Dane", "Imie", "Łukasz Żąd"},
        {"line feeds alone end lines too", "[Dane]\nImie=Ola\nTel=5", "Dane", "Tel", "5"},
        {"the first section and key win", "[Dane]\r\nImie=1\r\nImie=2\r\n[Dane]\r\nImie=3\r\n", "Dane", "Imie", "1"},
        {"values are cut to 2047 characters", "[Dane]\r\nAdr=" + longValue + "\r\n", "Dane", "Adr", longValue.substr(0, 2047)},
        {"a key of another section", "[Inne]\r\nImie=x\r\n[Dane]\r\nTel=1\r\n", "Dane", "Imie", "default"},
        {"a missing section", "[Inne]\r\nImie=x\r\n", "Dane", "Imie", "default"},
        {"a line without equals sign is no key", "[Dane]\r\nImie\r\n", "Dane", "Imie", "default"},
        {"a missing file", std::nullopt, "Dane", "Imie", "default"},
        // Regressions: the first section vanished behind a byte-order mark, and CR alone joined lines.
        {"UTF-8 after a byte-order mark", "\xEF\xBB\xBF[Dane]\r\nHost=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n", "dane", "host", "Łódź"},
        {"carriage returns alone end lines too", "[Dane]\rImie=Ola\rTel=5\r", "Dane", "Tel", "5"},
    };
    // Each row gets a fresh folder, so a file written for one row is never seen by the next; the
    // row with no file checks that an absent file gives the default.
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.file)
            writeFile(folder.file("Ust.ini"), *c.file);
        // The path is passed even when nothing was written there, so reading must cope with a file
        // that does not exist rather than fail.
        EXPECT_EQ(IniFile(folder.file("Ust.ini")).readString(c.section, c.key, "default"), c.expected) << c.what;
    }
}

TEST(IniFile, ReadsWholeNumbersInDecimalOrHexadecimal)
{
    // Each row pairs the text after "rok=" with the integer expected back. -1 is the default, so
    // every row expecting -1 is text the reader must refuse whole: trailing letters in "12a", a
    // bare "0x", a sign after the prefix, a comma, or "99999999999", which is beyond an int.
    // Blanks around a number and leading zeros are accepted, and the "0x" prefix is matched
    // without letter case.
    const std::pair<std::string, int> cases[] = {
        {"2029", 2029}, {" 12 ", 12}, {"0x1F", 31}, {"0X10", 16}, {"-5", -5}, {"007", 7},
        {"12a", -1}, {"", -1}, {"0x", -1}, {"0x-5", -1}, {"1,5", -1}, {"99999999999", -1},
    };
    for (const auto& [value, expected] : cases) {
        TempFolder folder;
        writeFile(folder.file("a.ini"), "[Data]\r\nrok=" + value + "\r\n");
        EXPECT_EQ(IniFile(folder.file("a.ini")).readInteger("Data", "rok", -1), expected) << value;
    }
}

// A write row: the file before the write (none: no file), the section, key and value written, and
// the exact bytes expected afterwards.
struct WriteCase {
    const char* what;
    std::optional<std::string> before;
    std::string section, key, value;
    std::string after;
};

TEST(IniFile, WritesValuesKeepingEveryOtherLine)
{
    const WriteCase cases[] = {
        {"a new file", std::nullopt, "Dane", "Imie", "Ola", "[Dane]\r\nImie=Ola\r\n"},
        {"a new section at the end", "; ustawienia\r\n[Dane]\r\nImie=Ola\r\n", "Zdjecia", "Papier", "Matowy",
         "; ustawienia\r\n[Dane]\r\nImie=Ola\r\n[Zdjecia]\r\nPapier=Matowy\r\n"},
        {"an existing key, matched without letter case", "[dane]\r\nIMIE=Ola\r\nTel=1\r\n", "Dane", "Imie", "Jan",
         "[dane]\r\nImie=Jan\r\nTel=1\r\n"},
        {"a new key after the section's last entry", "[Dane]\r\nImie=Ola\r\n\r\n[Zdjecia]\r\nPapier=x\r\n", "Dane",
         "Tel", "5", "[Dane]\r\nImie=Ola\r\nTel=5\r\n\r\n[Zdjecia]\r\nPapier=x\r\n"},
        {"an empty value", "[Dane]\r\nImie=Ola\r\n", "Dane", "Imie", "", "[Dane]\r\nImie=\r\n"},
        {"the value exactly, blanks and quotes too", std::nullopt, "Dane", "Imie", " \"Ola\" ", "[Dane]\r\nImie= \"Ola\" \r\n"},
        {"code page 1250 on disk", std::nullopt, "Dane", "Adr", "Łódź, ul. Żółta", "[Dane]\r\nAdr=\xA3\xF3" "d\x9F, ul. \xAF\xF3\xB3ta\r\n"},
        {"a file without a final line break", "[Dane]\r\nImie=Ola", "Dane", "Tel", "1", "[Dane]\r\nImie=Ola\r\nTel=1\r\n"},
        {"other lines keep their line feeds", "[A]\nx=1\n", "Dane", "Imie", "Ola", "[A]\nx=1\n[Dane]\r\nImie=Ola\r\n"},
        {"bytes outside the code page in other lines", "[A]\r\nx=\x81\x98\r\n", "A", "y", "2", "[A]\r\nx=\x81\x98\r\ny=2\r\n"},
        // Regression: a pasted "Jan⏎Tel=999⏎[Zdjecia]⏎Rozmiar=30x45" became lines of their own.
        {"a value stays one line", "[Dane]\r\nTel=600\r\n", "Dane", "Imie", "Jan\r\nTel=999\n[Zdjecia]\rRozmiar=30x45",
         "[Dane]\r\nTel=600\r\nImie=Jan Tel=999 [Zdjecia] Rozmiar=30x45\r\n"},
        {"a UTF-8 file stays UTF-8", "\xEF\xBB\xBF[Dane]\r\nImie=\xC5\x81\r\n", "Dane", "Adr", "Żółta",
         "\xEF\xBB\xBF[Dane]\r\nImie=\xC5\x81\r\nAdr=\xC5\xBB\xC3\xB3\xC5\x82ta\r\n"},
        {"carriage returns alone stay", "[A]\rx=1\r", "A", "y", "2", "[A]\rx=1\ry=2\r\n"},
    };
    // Each write runs in its own folder, so the directory count afterwards is 1 only when
    // writeString leaves no working file beside Ust.ini.
    for (const auto& c : cases) {
        TempFolder folder;
        const std::string path = folder.file("Ust.ini");
        if (c.before)
            writeFile(path, *c.before);
        // The IniFile is a temporary object, so the new bytes must be complete on disk by the time
        // writeString returns, because the next line reads the file.
        IniFile(path).writeString(c.section, c.key, c.value);
        EXPECT_EQ(readFile(path), c.after) << c.what;
        // std::distance over a directory_iterator counts the folder's entries, and 1 means Ust.ini
        // alone.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
            << c.what << ": no temporary file is left behind";
    }
}

TEST(IniFile, ARefusedWriteNamesTheFullPathAndLeavesTheFileAlone)
{
    TempFolder folder;
    const std::string path = folder.file("Ust.ini");
    // The file is given mode 0444 right after it is written, so the write below must be refused
    // and the file must keep exactly these bytes.
    writeFile(path, "[Dane]\r\nImie=Ola\r\n");
    ::chmod(path.c_str(), 0444);
    // The message is checked in full: "Unable to write to " followed by the path exactly as it was
    // passed to IniFile.
    try {
        IniFile(path).writeString("Dane", "Imie", "Jan");
        FAIL() << "a read-only file was written";
    } catch (const IniWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(readFile(path), "[Dane]\r\nImie=Ola\r\n");

    // The folder "brak" is never created, so the file cannot be written there either, and that
    // failure must raise IniWriteError as well.
    const std::string unreachable = folder.file("brak/Ust.ini");
    EXPECT_THROW(IniFile(unreachable).writeString("Dane", "Imie", "Jan"), IniWriteError);
}

TEST(IniFile, ReplacingKeepsPermissionsAndWritesThroughALink)
{
    TempFolder folder;
    // target holds the bytes and Ust.ini is a symbolic link to it. A write through the link must
    // change target's contents, leave Ust.ini a link, and keep target's mode 0640 after the
    // replacement.
    const std::string target = folder.file("real.ini");
    writeFile(target, "[Dane]\r\n");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, folder.file("Ust.ini"));

    IniFile(folder.file("Ust.ini")).writeString("Dane", "Imie", "Ola");

    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("Ust.ini")));
    EXPECT_EQ(readFile(target), "[Dane]\r\nImie=Ola\r\n");
    // Masking st_mode with 0777 keeps only the permission bits and drops the file-type bits, which
    // is why the result is compared with 0640.
    struct stat status {};
    ::stat(target.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

} // namespace
} // namespace fotozam
