#include "common/Latin.h"

#include <gtest/gtest.h>

namespace fotozam {
namespace {

TEST(Latin, RunsTheCodePageLacksBecomeLatinLettersAndNothingElseChanges)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Олена Шевченко", "Olena Sevcenko"},
        {"вул. Хрещатик 1 / Київ", "vul. Hresatik 1 / Kiiv"},
        {"Ελλάδα", "Ellada"},
        {"照片.jpg", "zhao pian.jpg"},
        {"Ålesund Ørjan blåbær", "Alesund Orjan blabaer"},
        {"Nguyễn Văn", "Nguyen Văn"},
        // Letters of the code page stay, also beside transliterated ones.
        {"Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ"},
        {"Müller čřž ß é ă Ţ", "Müller čřž ß é ă Ţ"},
        {"Łódź–Київ", "Łódź–Kiiv"},
        {"Imię: Jan\r\nAdres: ul. Długa 1\r\n", "Imię: Jan\r\nAdres: ul. Długa 1\r\n"},
        {"", ""},
        // What has no Latin form, and bytes that are no UTF-8, are left for the code page to mark.
        {"emoji😀", "emoji😀"},
        {"bad\xFF\xC3 byte", "bad\xFF\xC3 byte"},
    };
    for (const auto& [text, latin] : cases)
        EXPECT_EQ(latinized(text), latin) << text;
}

} // namespace
} // namespace fotozam
