#include "ui/OrderFormFixture.h"

#include <QApplication>

namespace fotozam::ui {
namespace {

struct ValidationCase {
    const char* what;
    QString firstName, surname, address, email, phone;
    bool photos;
    const char* marker;
};

using SendValidationTest = test::OrderFormFixture;

TEST_F(SendValidationTest, TheFirstMissingItemShowsItsMarkerAndNothingElse)
{
    const ValidationCase cases[] = {
        {"first name", "", "Nowak", "ul. A 1", "a@b.pl", "600", true, "ImgImie"},
        {"surname", "Ala", "", "ul. A 1", "a@b.pl", "600", true, "ImgNazw"},
        {"e-mail before the address", "Ala", "Nowak", "", "", "600", true, "ImgMail"},
        {"address", "Ala", "Nowak", "", "a@b.pl", "600", true, "ImgAdres"},
        {"telephone", "Ala", "Nowak", "ul. A 1", "a@b.pl", "", true, "ImgTel"},
        {"photos", "Ala", "Nowak", "ul. A 1", "a@b.pl", "600", false, "ImgZdj"},
        {"everything missing", "", "", "", "", "", false, "ImgImie"},
    };
    const char* markers[] = {"ImgImie", "ImgNazw", "ImgAdres", "ImgMail", "ImgTel", "ImgZdj"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        if (c.photos)
            addFiles({photo("a.jpg")});
        control<QLineEdit>("EdImie")->setText(c.firstName);
        control<QLineEdit>("EdNazwisko")->setText(c.surname);
        control<QPlainTextEdit>("MAdr")->setPlainText(c.address);
        control<QLineEdit>("EdMail")->setText(c.email);
        control<QLineEdit>("EdTel")->setText(c.phone);
        control<QPushButton>("Button1")->setEnabled(true);
        QTest::mouseClick(control("Button1"), Qt::LeftButton);
        for (const char* marker : markers)
            EXPECT_EQ(control(marker)->isVisible(), std::string(marker) == c.marker) << marker;
        EXPECT_TRUE(dialogs.messages.empty());
        form->close();
    }
}

} // namespace
} // namespace fotozam::ui
