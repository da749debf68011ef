#include "transmission/ServerNames.h"

#include "support/RecordingProgress.h"

#include <gtest/gtest.h>

namespace fotozam::transmission {
namespace {

using orderform::PhotoList;
using Names = std::vector<std::string>;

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
    const std::string long40 = "zdjecie_z_wakacji_nad_morzem_w_sopocie.j";  // 40 characters, no tail to keep
    const std::string long38 = "zdjecie_z_wakacji_nad_morzem_w_sop.jpeg";  // 39 characters
    const Case cases[] = {
        {"two equal", {{"x.jpg"}, {"x.jpg"}}, {"x_1.jpg", "x.jpg"}},
        {"three equal", {{"x.jpg"}, {"x.jpg"}, {"x.jpg"}}, {"x_1.jpg", "x_2.jpg", "x.jpg"}},
        {"a candidate is taken", {{"x.jpg"}, {"x.jpg"}, {"x_1.jpg"}}, {"x_2.jpg", "x.jpg", "x_1.jpg"}},
        {"folder photos count as taken", {{"x_1.jpg", f}, {"x.jpg"}, {"x.jpg"}}, {"x_1.jpg", "x_2.jpg", "x.jpg"}},
        {"folder photos are never renamed", {{"x.jpg", f}, {"x.jpg", f}, {"x.jpg"}}, {"x.jpg", "x.jpg", "x.jpg"}},
        {"letter case counts", {{"X.JPG"}, {"x.jpg"}}, {"X.JPG", "x.jpg"}},
        {"no dot", {{"scan"}, {"scan"}}, {"_1scan", "scan"}},
        {"several dots", {{"a.b.jpg"}, {"a.b.jpg"}}, {"a.b_1.jpg", "a.b.jpg"}},
        {"a final dot", {{"x."}, {"x."}}, {"x_1.", "x."}},
        {"only a dot", {{".jpg"}, {".jpg"}}, {"_1.jpg", ".jpg"}},
        {"a renamed twin frees its old name",
         {{"x_1.jpg"}, {"x_1.jpg"}, {"x.jpg"}, {"x.jpg"}}, {"x_1_1.jpg", "x_1.jpg", "x_2.jpg", "x.jpg"}},
        {"the description's name is taken", {{"opis.TXT"}, {"a.jpg"}}, {"opis_1.TXT", "a.jpg"}},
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
        EXPECT_EQ(progress.steps, list.recordCount()) << c.what;
        EXPECT_EQ(progress.shown, (Names{"bar: " + std::to_string(list.recordCount()), "status: Sprawdzanie poprawności nazw"}));
        if (std::string(c.what) == "nothing to do") {
            EXPECT_EQ(posts, 0) << "an unchanged list is not posted";
        }
    }
}

TEST(ServerNames, MakeUniqueNameLooksAtTheWholeList)
{
    const PhotoList list = listOf({{"a.jpg"}, {"a_1.jpg", "/f/"}, {"a_3.jpg"}});
    EXPECT_EQ(MakeUniqueName(list, "a.jpg"), "a_2.jpg");
    EXPECT_EQ(MakeUniqueName(list, "b.jpg"), "b_1.jpg");
}

TEST(ServerNames, FolderDirectoryNames)
{
    EXPECT_EQ(folderDirectoryName("C:\\Zdjęcia\\Wakacje\\", PathStyle::Windows), "C__Zdjęcia_Wakacje_");
    EXPECT_EQ(folderDirectoryName("/home/ala/Zdjęcia/", PathStyle::Posix), "_home_ala_Zdjęcia_");
    EXPECT_EQ(folderDirectoryName("/mnt/c:/a/", PathStyle::Posix), "_mnt_c__a_");
}

} // namespace
} // namespace fotozam::transmission
