/*
 * Tests how photos are named on the server. Transliterate handles Polish letters, and serverForm
 * and sameOnServer give the form a Windows server holds and decide which names are one. CheckNames
 * and MakeUniqueName give clashing loose photos distinct names, serverPlaces gives each photo its
 * directory and name, and folderDirectoryName makes a directory name from a local folder.
 */
#include "transmission/ServerNames.h"

#include "common/Text.h"
#include "support/RecordingProgress.h"

#include <gtest/gtest.h>

namespace fotozam::transmission {
namespace {

using order::PhotoList;
using Names = std::vector<std::string>;

// kat serves as the folder prefix of the path; loose photos get a /loose/ path instead.
struct Photo {
    std::string nazwa;
    std::string kat = "";  // empty: a loose photo
};

PhotoList listOf(const std::vector<Photo>& photos)
{
    PhotoList list;
    for (const Photo& photo : photos) {
        list.append();
        list.setPlik((photo.kat.empty() ? "/loose/" : photo.kat) + photo.nazwa);
        list.setKat(photo.kat);
        list.setNazwa(photo.nazwa);
        list.setIlosc(1);
        list.post();
    }
    return list;
}

Names namesOf(const PhotoList& list)
{
    Names names;
    for (int row = 0; row < list.recordCount(); ++row)
        names.push_back(list.record(row).Nazwa);
    return names;
}

TEST(ServerNames, TransliteratesTheEighteenPolishLetters)
{
    EXPECT_EQ(Transliterate("zażółć gęślą jaźń"), "zazolc gesla jazn");
    EXPECT_EQ(Transliterate("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), "ZAZOLC GESLA JAZN");
    EXPECT_EQ(Transliterate("Jürgen Müller-Lüdenscheidt é ř 日本"), "Jürgen Müller-Lüdenscheidt é ř 日本");
    EXPECT_EQ(Transliterate(""), "");
}

TEST(ServerNames, CheckNamesGivesLoosePhotosDistinctNames)
{
    const std::string f = "/home/ala/Foto/";
    struct Case {
        const char* what;
        std::vector<Photo> before;
        Names after;
    };
    // Renamed names stay within 40 letters by cutting the end of the part before the extension.
    // long38, 34 letters plus .jpeg, has a twin of 33 letters, _1 and .jpeg; long40 loses two
    // letters to make room for _1.
    const std::string long40 = "zdjecie_z_wakacji_nad_morzem_w_sopocie.j";  // 40 characters, no tail to keep
    const std::string long38 = "zdjecie_z_wakacji_nad_morzem_w_sop.jpeg";  // 39 characters
    // In a clash of loose photos the last one keeps its name. Each earlier one gets _N before its
    // last dot, or at the front when there is no dot, with N the lowest number free anywhere in
    // the list, folder photos included. Names clash when their server forms match ignoring letter
    // case, and opis.txt always counts as taken.
    const Case cases[] = {
        {"two equal", {{"x.jpg"}, {"x.jpg"}}, {"x_1.jpg", "x.jpg"}},
        {"three equal", {{"x.jpg"}, {"x.jpg"}, {"x.jpg"}}, {"x_1.jpg", "x_2.jpg", "x.jpg"}},
        {"a candidate is taken", {{"x.jpg"}, {"x.jpg"}, {"x_1.jpg"}}, {"x_2.jpg", "x.jpg", "x_1.jpg"}},
        {"folder photos count as taken", {{"x_1.jpg", f}, {"x.jpg"}, {"x.jpg"}}, {"x_1.jpg", "x_2.jpg", "x.jpg"}},
        {"folder photos are never renamed", {{"x.jpg", f}, {"x.jpg", f}, {"x.jpg"}}, {"x.jpg", "x.jpg", "x.jpg"}},
        // Regressions: each pair went up under one server name and became one file.
        {"letter case does not count", {{"X.JPG"}, {"x.jpg"}}, {"X_1.JPG", "x.jpg"}},
        {"Polish letter case does not count", {{"ŻABA.jpg"}, {"żaba.jpg"}}, {"ŻABA_1.jpg", "żaba.jpg"}},
        {"another script and its Latin form", {{"Москва.jpg"}, {"Moskva.jpg"}}, {"Москва_1.jpg", "Moskva.jpg"}},
        {"Nordic letters", {{"blåbær.jpg"}, {"blabaer.jpg"}}, {"blåbær_1.jpg", "blabaer.jpg"}},
        {"a taken candidate on the server", {{"Я.jpg"}, {"A.jpg"}, {"a_1.JPG"}}, {"Я_2.jpg", "A.jpg", "a_1.JPG"}},
        {"no dot", {{"scan"}, {"scan"}}, {"_1scan", "scan"}},
        {"several dots", {{"a.b.jpg"}, {"a.b.jpg"}}, {"a.b_1.jpg", "a.b.jpg"}},
        {"a final dot", {{"x."}, {"x."}}, {"x_1.", "x."}},
        {"only a dot", {{".jpg"}, {".jpg"}}, {"_1.jpg", ".jpg"}},
        {"a renamed twin frees its old name",
         {{"x_1.jpg"}, {"x_1.jpg"}, {"x.jpg"}, {"x.jpg"}}, {"x_1_1.jpg", "x_1.jpg", "x_2.jpg", "x.jpg"}},
        {"the description's name is taken", {{"opis.TXT"}, {"a.jpg"}}, {"opis_1.TXT", "a.jpg"}},
        {"the description's name in any case", {{"OPIS.TXT"}, {"opis.txt"}, {"ópis.txt"}},
         {"OPIS_1.TXT", "opis_2.txt", "ópis.txt"}},
        {"the description's name in a folder stays", {{"Opis.Txt", f}}, {"Opis.Txt"}},
        {"long names keep their extension and length",
         {{long38}, {long38}}, {"zdjecie_z_wakacji_nad_morzem_w_so_1.jpeg", long38}},
        {"a 40-character name", {{long40}, {long40}}, {"zdjecie_z_wakacji_nad_morzem_w_sopoc_1.j", long40}},
        {"nothing to do", {{"a.jpg"}, {"b.jpg", f}}, {"a.jpg", "b.jpg"}},
    };
    for (const auto& c : cases) {
        PhotoList list = listOf(c.before);
        int posts = 0;
        list.AfterPost = [&posts] { ++posts; };
        test::RecordingProgress progress;
        CheckNames(list, progress);
        const Names after = namesOf(list);
        EXPECT_EQ(after, c.after) << c.what;
        // CheckNames steps the progress once per row and shows a bar sized to the row count.
        EXPECT_EQ(progress.steps, list.recordCount()) << c.what;
        EXPECT_EQ(progress.shown, (Names{"bar: " + std::to_string(list.recordCount()), "status: Sprawdzanie poprawności nazw"}));
        if (std::string(c.what) == "nothing to do") {
            // A list whose names all stay is never posted, so its AfterPost handler never runs.
            EXPECT_EQ(posts, 0) << "an unchanged list is not posted";
        }
    }
}

TEST(ServerNames, MakeUniqueNameLooksAtTheWholeList)
{
    const PhotoList list = listOf({{"a.jpg"}, {"a_1.jpg", "/f/"}, {"a_3.jpg"}});
    // a_1 is taken by a folder photo, so the lowest free number is 2, and a_3 plays no part. A
    // name absent from the list still gets _1.
    EXPECT_EQ(MakeUniqueName(list, "a.jpg"), "a_2.jpg");
    EXPECT_EQ(MakeUniqueName(list, "b.jpg"), "b_1.jpg");
}

TEST(ServerNames, ServerFormReplacesWhatAWindowsServerCannotHold)
{
    // Accented Latin letters such as Polish, Czech and German ones stay, and other scripts become
    // Latin letters. Characters Windows names forbid, control characters (C1 included), emoji and
    // each invalid byte become one underscore apiece.
    const struct {
        std::string_view name;
        std::string_view server;
    } cases[] = {
        {"zażółć gęślą jaźń.jpg", "zażółć gęślą jaźń.jpg"},
        {"Müller čřž ü é ß.jpg", "Müller čřž ü é ß.jpg"},
        {"日本 Москва blåbær Nguyễn.jpg", "ri ben Moskva blabaer Nguyen.jpg"},
        {"Ελλάδα.jpg", "Ellada.jpg"},
        {"a\\b/c:d*e?f\"g<h>i|j.jpg", "a_b_c_d_e_f_g_h_i_j.jpg"},
        {"tab\tnew\nline\x7F\xC2\x81.jpg", "tab_new_line__.jpg"},
        {"emoji😀.jpg", "emoji_.jpg"},
        {"bad\xFF\xC3.jpg", "bad__.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverForm(c.name), c.server) << c.name;
    // sameOnServer compares server forms without regard to letter case; á and a stay apart.
    EXPECT_TRUE(sameOnServer("IMG_0001.JPG", "img_0001.jpg"));
    EXPECT_TRUE(sameOnServer("ŁĄKA.JPG", "łąka.jpg"));
    EXPECT_TRUE(sameOnServer("Москва.jpg", "MOSKVA.JPG"));
    EXPECT_FALSE(sameOnServer("日本.jpg", "中国.jpg")) << "no longer one name of underscores";
    EXPECT_FALSE(sameOnServer("a.jpg", "á.jpg"));
}

TEST(ServerNames, EveryPhotoHasAServerPlaceOfItsOwn)
{
    using Places = std::vector<std::pair<std::string, std::string>>;
    // Each row's Nazwa is the file part of its path, and CheckNames runs first so that loose
    // clashes are settled before serverPlaces assigns directories.
    const auto placesOf = [](const std::vector<std::pair<std::string, std::string>>& plikAndKat) {
        PhotoList list;
        for (const auto& [plik, kat] : plikAndKat) {
            list.append();
            list.setPlik(plik);
            list.setKat(kat);
            list.setNazwa(fileNamePart(plik, PathStyle::Posix));
            list.post();
        }
        test::RecordingProgress progress;
        CheckNames(list, progress);
        Places out;
        for (const ServerPlace& place : serverPlaces(list, PathStyle::Posix))
            out.emplace_back(place.directory, place.name);
        return out;
    };
    const auto times = [](const std::string& text, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += text;
        return out;
    };
    // This folder makes a directory name of 1 + 150 + 1 + 100 + 1 = 253 letters, more than the 200
    // that are kept.
    const std::string deep = "/" + std::string(150, 'd') + "/" + std::string(100, 'e') + "/";
    const std::string polish = "/" + times("ż", 200) + "/";
    // Directory names keep their end, at most 200 letters and 255 bytes: 98 d, _, 100 e and _ make
    // 200, and 127 two-byte ż plus _ make 255 bytes. Folders equal in server form or letter case,
    // or equal to a loose photo's name, clash; the earlier one gets _1 appended within the same
    // limits, so 96 d or 126 ż remain. File names keep their extension: 125 ł and .jpg make 254
    // bytes, since 126 would make 256.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> photos;
        Places places;
    } cases[] = {
        {"loose photos in server form", {{"/f/日本.jpg", ""}, {"/g/a:b.jpg", ""}}, {{"", "ri ben.jpg"}, {"", "a_b.jpg"}}},
        {"folder photos under their whole local name",
         {{"/f/" + std::string(50, 'n') + ".jpg", "/f/"}}, {{"_f_", std::string(50, 'n') + ".jpg"}}},
        {"a case pair in one folder", {{"/f/IMG_0001.JPG", "/f/"}, {"/f/img_0001.jpg", "/f/"}},
         {{"_f_", "IMG_0001_1.JPG"}, {"_f_", "img_0001.jpg"}}},
        {"equal names in two folders stay", {{"/f/a.jpg", "/f/"}, {"/g/a.jpg", "/g/"}}, {{"_f_", "a.jpg"}, {"_g_", "a.jpg"}}},
        {"folders equal under the folder rule",
         {{"/a_b/1.jpg", "/a_b/"}, {"/a/b/2.jpg", "/a/b/"}}, {{"_a_b__1", "1.jpg"}, {"_a_b_", "2.jpg"}}},
        {"folders equal in server form or letter case",
         {{"/Я/1.jpg", "/Я/"}, {"/A/2.jpg", "/A/"}, {"/X/3.jpg", "/X/"}, {"/x/4.jpg", "/x/"}},
         {{"_A__1", "1.jpg"}, {"_A_", "2.jpg"}, {"_X__1", "3.jpg"}, {"_x_", "4.jpg"}}},
        {"a folder named like a loose photo", {{"/_f_", ""}, {"/f/1.jpg", "/f/"}}, {{"", "_f_"}, {"_f__1", "1.jpg"}}},
        {"a long folder keeps its end", {{deep + "1.jpg", deep}}, {{std::string(98, 'd') + "_" + std::string(100, 'e') + "_", "1.jpg"}}},
        {"long folders equal in their last 200 characters",
         {{"/x" + deep + "1.jpg", "/x" + deep}, {"/y" + deep + "2.jpg", "/y" + deep}},
         {{std::string(96, 'd') + "_" + std::string(100, 'e') + "__1", "1.jpg"}, {std::string(98, 'd') + "_" + std::string(100, 'e') + "_", "2.jpg"}}},
        // Regression: 200 Polish letters are 400 bytes, a name a server keeping UTF-8 refused.
        {"a folder of Polish letters keeps what fits 255 bytes",
         {{polish + "1.jpg", polish}}, {{times("ż", 127) + "_", "1.jpg"}}},
        {"folders of Polish letters equal in what fits",
         {{"/x" + polish + "1.jpg", "/x" + polish}, {"/y" + polish + "2.jpg", "/y" + polish}},
         {{times("ż", 126) + "__1", "1.jpg"}, {times("ż", 127) + "_", "2.jpg"}}},
        {"a file name over 255 bytes keeps its extension",
         {{"/f/" + times("ł", 200) + ".jpg", "/f/"}}, {{"_f_", times("ł", 125) + ".jpg"}}},
        {"a case pair of 255-byte names",
         {{"/f/" + std::string(251, 'a') + ".jpg", "/f/"}, {"/f/" + std::string(251, 'A') + ".jpg", "/f/"}},
         {{"_f_", std::string(249, 'a') + "_1.jpg"}, {"_f_", std::string(251, 'A') + ".jpg"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placesOf(c.photos), c.places) << c.what;
}

TEST(ServerNames, FolderDirectoryNames)
{
    // Every path separator of the given style and every colon becomes an underscore, while other
    // letters stay.
    EXPECT_EQ(folderDirectoryName("C:\\Zdjęcia\\Wakacje\\", PathStyle::Windows), "C__Zdjęcia_Wakacje_");
    EXPECT_EQ(folderDirectoryName("/home/ala/Zdjęcia/", PathStyle::Posix), "_home_ala_Zdjęcia_");
    EXPECT_EQ(folderDirectoryName("/mnt/c:/a/", PathStyle::Posix), "_mnt_c__a_");
}

} // namespace
} // namespace fotozam::transmission
