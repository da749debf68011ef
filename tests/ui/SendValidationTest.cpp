/*
 * Tests the checks the order form runs when its send button Button1 is pressed, and which field it
 * focuses at start, through OrderFormFixture's open(), restart(), control() and addFiles(). Each
 * case opens the form, sets every field, clicks Button1, checks which marker images are visible
 * and which widget has the focus, and closes the form again. Messages the form shows are read from
 * the fixture's dialogs.
 */
#include "ui/OrderFormFixture.h"

#include <QApplication>
#include <QWindow>

namespace fotozam::ui {
namespace {

// One refused order: the field texts, whether a photo is added, the only marker expected to be
// visible, the widget expected to have the focus, and the expected message text, if any.
struct ValidationCase {
    const char* what;
    QString firstName, surname, address, email, phone;
    bool photos;
    const char* marker;
    const char* focused;
    const char* message;  // a message dialog said why, or nullptr
};

using SendValidationTest = test::OrderFormFixture;

TEST_F(SendValidationTest, TheFirstRefusedItemShowsItsMarkerAndTakesTheFocus)
{
    constexpr const char* wrongMail = "Adres eMail jest nieprawidłowy.";
    // The cases fix the order of the checks: first name, surname, e-mail, address, telephone,
    // photos. With the address empty, a wrong e-mail is still refused first, with its message. A
    // missing first name comes before a wrong e-mail and shows no message.
    const ValidationCase cases[] = {
        {"first name", "", "Nowak", "ul. A 1", "a@b.pl", "600", true, "ImgImie", "EdImie", nullptr},
        {"surname", "Ala", "", "ul. A 1", "a@b.pl", "600", true, "ImgNazw", "EdNazwisko", nullptr},
        {"e-mail before the address", "Ala", "Nowak", "", "", "600", true, "ImgMail", "EdMail", nullptr},
        {"address", "Ala", "Nowak", "", "a@b.pl", "600", true, "ImgAdres", "MAdr", nullptr},
        {"telephone", "Ala", "Nowak", "ul. A 1", "a@b.pl", "", true, "ImgTel", "EdTel", nullptr},
        {"photos", "Ala", "Nowak", "ul. A 1", "a@b.pl", "600", false, "ImgZdj", "DBGrid1", nullptr},
        {"everything missing", "", "", "", "", "", false, "ImgImie", "EdImie", nullptr},
        {"an e-mail of words", "Ala", "Nowak", "ul. A 1", "Zażółć gęślą jaźń", "600", true, "ImgMail", "EdMail", wrongMail},
        {"an e-mail without a domain", "Ala", "Nowak", "", "ala@nowak", "600", true, "ImgMail", "EdMail", wrongMail},
        {"a wrong e-mail after a missing name", "", "Nowak", "ul. A 1", "ala", "600", true, "ImgImie", "EdImie", nullptr},
    };
    const char* markers[] = {"ImgImie", "ImgNazw", "ImgAdres", "ImgMail", "ImgTel", "ImgZdj"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // Cleared so that messages from the previous case are not counted.
        dialogs.messages.clear();
        if (c.photos)
            addFiles({photo("a.jpg")});
        control<QLineEdit>("EdImie")->setText(c.firstName);
        control<QLineEdit>("EdNazwisko")->setText(c.surname);
        control<QPlainTextEdit>("MAdr")->setPlainText(c.address);
        control<QLineEdit>("EdMail")->setText(c.email);
        control<QLineEdit>("EdTel")->setText(c.phone);
        // Enabled by hand so that the click reaches the checks, whatever state the form left the
        // button in.
        control<QPushButton>("Button1")->setEnabled(true);
        QTest::mouseClick(control("Button1"), Qt::LeftButton);
        for (const char* marker : markers)
            EXPECT_EQ(control(marker)->isVisible(), std::string(marker) == c.marker) << marker;
        EXPECT_EQ(form->focusWidget(), control(c.focused));
        if (c.message)
            EXPECT_EQ(dialogs.messages, (std::vector<test::ShownMessage>{{test::ShownMessage::Dialog, "", c.message}}));
        else
            EXPECT_TRUE(dialogs.messages.empty());
        form->close();
    }
}

// Regression: the progress window had no owner, so a form minimised and restored while the order went
// covered it, and "Przerwij" could not be reached. It is the form's own window now, above it.
TEST_F(SendValidationTest, TheProgressWindowBelongsToTheForm)
{
    open();
    addFiles({photo("a.jpg")});
    for (const char* field : {"EdImie", "EdNazwisko", "EdTel"})
        control<QLineEdit>(field)->setText("x");
    control<QLineEdit>("EdMail")->setText("x@x.pl");
    control<QPlainTextEdit>("MAdr")->setPlainText("x");
    const QWidget* owner = nullptr;
    bool frameless = false;
    // Runs while the form's box is open. The active modal widget is then taken as the progress
    // window, and its parent, frame flag and native transient parent are recorded or checked.
    dialogs.whileABoxIsOpen = [&] {
        if (const QWidget* progress = QApplication::activeModalWidget()) {
            owner = progress->parentWidget();
            frameless = progress->windowFlags().testFlag(Qt::FramelessWindowHint);
            EXPECT_EQ(progress->windowHandle()->transientParent(), form->windowHandle());
        }
    };
    control<QPushButton>("Button1")->setEnabled(true);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().text, "Wystąpił błąd podczas logowania na serwer FTP.") << "sent to a port nobody listens on";
    EXPECT_EQ(owner, form.get());
    EXPECT_TRUE(frameless);
    form->close();
}

TEST_F(SendValidationTest, AtStartTheFirstEmptyFieldHasTheFocus)
{
    // Each pair lists the fields given text and the widget expected to take the focus. In the last
    // case an empty surname wins over the later filled fields, and with all five filled the focus
    // goes to DBGrid1.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{}, "EdImie"},
        {{"EdImie"}, "EdNazwisko"},
        {{"EdImie", "EdNazwisko"}, "MAdr"},
        {{"EdImie", "EdNazwisko", "MAdr"}, "EdMail"},
        {{"EdImie", "EdNazwisko", "MAdr", "EdMail"}, "EdTel"},
        {{"EdImie", "EdNazwisko", "MAdr", "EdMail", "EdTel"}, "DBGrid1"},
        {{"EdImie", "MAdr", "EdMail", "EdTel"}, "EdNazwisko"},
    };
    for (const auto& [filled, focused] : cases) {
        SCOPED_TRACE(focused);
        open();
        // All five fields are emptied first, so only the listed ones hold text.
        for (const char* name : {"EdImie", "EdNazwisko", "EdMail", "EdTel"})
            control<QLineEdit>(name)->clear();
        control<QPlainTextEdit>("MAdr")->clear();
        for (const char* name : filled) {
            if (std::string(name) == "MAdr")
                control<QPlainTextEdit>(name)->setPlainText("ul. A 1");
            else
                control<QLineEdit>(name)->setText("x@y.pl");
        }
        // The focus is chosen when the form starts, so the filled fields only count after
        // restart().
        restart();
        EXPECT_EQ(form->focusWidget(), control(focused));
        form->close();
    }
}

} // namespace
} // namespace fotozam::ui
