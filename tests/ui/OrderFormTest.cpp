/*
 * Tests of the order form, driven through OrderFormFixture: open() builds and shows the form,
 * control() finds a widget by its object name, and clicks, keys and typing reach it as a user's
 * input would. restart() closes the form and opens a new one, so anything the form keeps, mostly
 * in Ust.ini, has to survive that round trip. The scripted dialogs answer questions and record
 * every message, so a test can count what the customer was told. The tests cover the designed
 * layout, resizing, focus order, accessible names, colour contrast, remembered input and folders
 * that cannot be written.
 */
#include "ui/OrderFormFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>


#include <algorithm>
#include <cmath>
#include <filesystem>

namespace fotozam::ui {
namespace {

using test::readFile;
using test::TempFolder;
using test::type;
using test::writeFile;

using OrderFormTest = test::OrderFormFixture;

// One control the form must contain: its object name, the exact Qt class name, its parent's object
// name (empty for a control placed straight on the form), where it stands, its caption, its
// tooltip and, for a drop-down, its items in order.
struct ControlCase {
    const char* name;
    const char* className;
    const char* parent;
    QRect geometry;  // an empty size: a label as large as its caption
    QString caption;
    QString hint;
    QStringList items;
};

TEST_F(OrderFormTest, EveryDesignedControlStandsInItsPlace)
{
    // The tooltip shared by all five required-field markers below.
    const QString required = "Pole musi być wypełnione";
    const ControlCase controls[] = {
        {"Button1", "QPushButton", "", {408, 8, 105, 25}, "Wyślij zamówienie", "", {}},
        {"GroupBox1", "QGroupBox", "", {0, 253, 525, 214}, "Zdjęcia", "", {}},
        {"SpeedButton3", "QToolButton", "GroupBox1", {16, 16, 23, 22}, "", "Dodaj pliki (Alt+P)", {}},
        {"SpeedButton1", "QToolButton", "GroupBox1", {40, 16, 23, 22}, "", "Dodaj katalog (Alt+K)", {}},
        {"SpeedButton2", "QToolButton", "GroupBox1", {64, 16, 23, 22}, "", "Usuń plik (Alt+U)", {}},
        {"SpeedButtonKadr", "QToolButton", "GroupBox1", {88, 16, 23, 22}, "", "Kadruj zdjęcie (Ctrl+R)", {}},
        {"ImgZdj", "QLabel", "GroupBox1", {2, 40, 12, 12}, "", "Nie wybrano zdjęć", {}},
        {"DBGrid1", "fotozam::ui::PhotoGrid", "GroupBox1", {16, 40, 497, 165}, "", "", {}},
        {"EdImie", "QLineEdit", "", {80, 8, 185, 21}, "", "", {}},
        {"EdNazwisko", "QLineEdit", "", {80, 32, 185, 21}, "", "", {}},
        {"MAdr", "QPlainTextEdit", "", {80, 56, 185, 78}, "", "", {}},
        {"EdMail", "QLineEdit", "", {80, 136, 185, 21}, "", "", {}},
        {"EdTel", "QLineEdit", "", {80, 160, 185, 21}, "", "", {}},
        {"CBOdbior", "QComboBox", "", {328, 184, 185, 21}, "", "", {"Osobisty", "Poczta"}},
        {"MUwagi", "QPlainTextEdit", "", {80, 184, 185, 69}, "", "", {}},
        {"CBRozm", "QComboBox", "", {328, 208, 185, 21}, "", "",
         {"8,9x12,7", "10,2x15,2", "12,7x17,8", "15,2x21,2", "17,8x24", "20,3x30", "20,3x25", "24x30", "30x45"}},
        {"CBPapier", "QComboBox", "", {328, 232, 185, 21}, "", "", {"Błyszczący", "Matowy"}},
        {"GroupBox2", "QGroupBox", "", {272, 56, 249, 121}, "Cena", "", {}},
        {"Button2", "QPushButton", "GroupBox2", {136, 16, 105, 25}, "Aktualizuj cennik", "", {}},
        {"Label14", "QLabel", "GroupBox2", {8, 48, 0, 0}, "Zdjęcia", "", {}},
        {"Label12", "QLabel", "GroupBox2", {128, 48, 105, 14}, "0,00", "", {}},
        {"Label15", "QLabel", "GroupBox2", {8, 64, 0, 0}, "Przesyłka", "", {}},
        {"Label13", "QLabel", "GroupBox2", {128, 64, 105, 14}, "0,00", "", {}},
        {"Shape1", "QWidget", "GroupBox2", {8, 84, 228, 1}, "", "", {}},
        {"Label16", "QLabel", "GroupBox2", {8, 96, 0, 0}, "Razem:", "", {}},
        {"Label11", "QLabel", "GroupBox2", {128, 96, 105, 14}, "0,00", "", {}},
        {"Label3", "QLabel", "", {8, 8, 0, 0}, "Imię", "", {}},
        {"Label4", "QLabel", "", {8, 32, 0, 0}, "Nazwisko", "", {}},
        {"Label5", "QLabel", "", {8, 56, 0, 0}, "Adres", "", {}},
        {"Label6", "QLabel", "", {8, 136, 0, 0}, "Adres eMail", "", {}},
        {"Label9", "QLabel", "", {8, 160, 0, 0}, "Telefon", "", {}},
        {"Label8", "QLabel", "", {8, 184, 0, 0}, "Uwagi", "", {}},
        {"Label7", "QLabel", "", {272, 184, 0, 0}, "Odbiór", "", {}},
        {"Label1", "QLabel", "", {272, 208, 0, 0}, "Rozmiar", "", {}},
        {"Label2", "QLabel", "", {272, 232, 0, 0}, "Papier", "", {}},
        {"ImgImie", "QLabel", "", {66, 8, 12, 12}, "", required, {}},
        {"ImgNazw", "QLabel", "", {66, 32, 12, 12}, "", required, {}},
        {"ImgAdres", "QLabel", "", {66, 56, 12, 12}, "", required, {}},
        {"ImgMail", "QLabel", "", {66, 136, 12, 12}, "", required, {}},
        {"ImgTel", "QLabel", "", {66, 160, 12, 12}, "", required, {}},
    };
    open();
    // The designed size, with the desktop's default font; every geometry in the table is measured
    // in this frame.
    EXPECT_EQ(form->size(), QSize(525, 467));

    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        // control() already records a failure when the name is missing. The ASSERT below then ends
        // the whole test, because an ASSERT leaves the test body and not just this pass of the
        // loop.
        QWidget* widget = control(c.name);
        ASSERT_NE(widget, nullptr);
        // Compares the most derived class name Qt reports, so the grid must report its own class
        // and not a plain QTableView.
        EXPECT_STREQ(widget->metaObject()->className(), c.className);
        // A control placed on the form has the form as parent, so the form itself must carry an
        // empty object name for the "" rows to pass.
        EXPECT_EQ(widget->parentWidget()->objectName(), QString(c.parent));
        // The caption-sized labels are given as 0×0, and an empty QRect means only the position is
        // fixed; the width may grow but must not fall below what the caption needs.
        if (c.geometry.isEmpty()) {
            EXPECT_EQ(widget->pos(), c.geometry.topLeft());
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << "caption clipped";
        } else {
            EXPECT_EQ(widget->geometry(), c.geometry);
        }
        EXPECT_EQ(widget->toolTip(), c.hint);
        // Markers have empty captions and are skipped here, so only labels that show text are
        // measured against their box.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !c.caption.isEmpty()) {
            EXPECT_EQ(label->text(), c.caption);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << "caption clipped";
            EXPECT_LE(label->fontMetrics().height(), label->height()) << "caption clipped";
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.caption);
            // Four pixels are left beside the text so that the button's frame does not clip the
            // caption.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 4, button->width()) << "caption clipped";
        }
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(box->title(), c.caption);
        }
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->itemText(i);
            EXPECT_EQ(items, c.items);
            // Every drop-down starts on its first item when no Ust.ini exists yet.
            EXPECT_EQ(list->currentIndex(), 0);
        }
    }
    // Nine visible rows equal the nine sizes listed above, so the whole size list opens without a
    // scroll bar.
    EXPECT_EQ(control<QComboBox>("CBRozm")->maxVisibleItems(), 9);
    for (const char* marker : {"ImgImie", "ImgNazw", "ImgAdres", "ImgMail", "ImgTel", "ImgZdj"})
        EXPECT_FALSE(control(marker)->isVisible()) << marker << " is hidden at start";

    const auto* grid = control<QTableView>("DBGrid1");
    const QStringList titles = {"Ilosc", "Nazwa pliku", "Katalog"};
    const int widths[] = {40, 350, 200};
    ASSERT_EQ(grid->model()->columnCount(), 3);
    // The titles and widths must match column by column; ASSERT_EQ above stops the test first if
    // there are not exactly three columns.
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
        EXPECT_EQ(grid->columnWidth(column), widths[column]);
    }
    EXPECT_FALSE(grid->verticalHeader()->isVisible()) << "no record indicator";
    EXPECT_FALSE(grid->tabKeyNavigation()) << "Tab leaves the grid";
}

TEST_F(OrderFormTest, ALargerWindowGivesThePhotoListRoomAndMovesNothingElse)
{
    open();
    // The window can grow but never shrink below the designed 525×467.
    EXPECT_EQ(form->minimumSize(), QSize(525, 467)) << "the designed size is the smallest";
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Records every direct child's designed place by name. The grid belongs to GroupBox1, so it is
    // not in this set and is checked separately.
    QHash<QString, QRect> designed;
    for (QWidget* widget : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        designed[widget->objectName()] = widget->geometry();

    // Growing by 475×233: GroupBox1 goes from 525×214 to 1000×447, and the grid inside it from
    // 497×165 to 972×398. Both keep their top-left corners.
    form->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(control("GroupBox1")->geometry(), QRect(0, 253, 1000, 447));
    EXPECT_EQ(control("DBGrid1")->geometry(), QRect(16, 40, 972, 398));
    // Apart from the photo box, every control placed on the form must keep its designed rectangle
    // exactly.
    for (QWidget* widget : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->objectName() != "GroupBox1") {
            EXPECT_EQ(widget->geometry(), designed[widget->objectName()]) << widget->objectName().toStdString();
        }
    }

    form->resize(525, 467);
    QApplication::processEvents();
    EXPECT_EQ(control("DBGrid1")->geometry(), QRect(16, 40, 497, 165)) << "back at the designed size";
}

TEST_F(OrderFormTest, AnAddressOrRemarkLongerThanItsBoxScrolls)
{
    open();
    for (const char* memo : {"MAdr", "MUwagi"}) {
        auto* box = control<QPlainTextEdit>(memo);
        EXPECT_FALSE(box->verticalScrollBar()->isVisible()) << memo;
        // Ten lines are more than either box can show at its designed height.
        box->setPlainText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
        // Lets the layout run, so the scroll bar's visibility reflects the new text before it is
        // read.
        QApplication::processEvents();
        EXPECT_TRUE(box->verticalScrollBar()->isVisible()) << memo;
        box->moveCursor(QTextCursor::Start);
        EXPECT_EQ(box->verticalScrollBar()->value(), 0) << memo;
        box->moveCursor(QTextCursor::End);
        EXPECT_TRUE(box->viewport()->rect().contains(box->cursorRect())) << memo << ": the last line shows";
    }
}

TEST_F(OrderFormTest, TabVisitsTheControlsInReadingOrderColumnByColumn)
{
    open();
    const QStringList expected = {"EdImie", "EdNazwisko", "MAdr", "EdMail", "EdTel", "MUwagi",
                                  "Button1", "Button2", "CBOdbior", "CBRozm", "CBPapier",
                                  "SpeedButton3", "SpeedButton1", "SpeedButton2", "SpeedButtonKadr", "DBGrid1"};
    QStringList visited;
    QWidget* widget = control("EdImie");
    // Walks the focus chain from the first name field and keeps only the stops that Tab can reach.
    // Unnamed inner widgets are left out because they have no object name.
    do {
        if (widget->focusPolicy() & Qt::TabFocus && widget->isVisibleTo(form.get()) && !widget->objectName().isEmpty())
            visited << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != control("EdImie") && visited.size() <= expected.size());
    EXPECT_EQ(visited, expected);
}

// What a screen reader says of each control, read through Qt's accessibility interface.
TEST_F(OrderFormTest, EveryControlHasANameAScreenReaderReads)
{
    open();
    // One photo of the first size makes the amounts non-zero: 0,35 for the photos, 0,00 for
    // personal pickup (Osobisty=0 in the fixture's price list), and 0,35 in total.
    addFiles({photo("a.jpg")});
    const std::pair<const char*, QString> names[] = {
        {"EdImie", "Imię"},          {"EdNazwisko", "Nazwisko"},         {"MAdr", "Adres"},
        {"EdMail", "Adres eMail"},   {"EdTel", "Telefon"},               {"MUwagi", "Uwagi"},
        {"CBOdbior", "Odbiór"},      {"CBRozm", "Rozmiar"},              {"CBPapier", "Papier"},
        {"Button1", "Wyślij zamówienie"}, {"Button2", "Aktualizuj cennik"},
        {"SpeedButton3", "Dodaj pliki"}, {"SpeedButton1", "Dodaj katalog"}, {"SpeedButton2", "Usuń plik"}, {"SpeedButtonKadr", "Kadruj zdjęcie"},
        {"DBGrid1", "Zdjęcia do wydruku"}, {"Label12", "Zdjęcia: 0,35"}, {"Label13", "Przesyłka: 0,00"},
        {"Label11", "Razem: 0,35"},  {"ImgImie", "Pole musi być wypełnione"},
    };
    // A field is named by its label (a drop-down on Linux by that alone: its own name is its item).
    const auto spoken = [](QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // A drop-down's own accessible name is its current item, so the first label related to it
        // is read instead. If it has no label relation, its own name is used.
        if (qobject_cast<QComboBox*>(widget))
            for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
                return label->text(QAccessible::Name);
        return accessible->text(QAccessible::Name);
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(spoken(control(name)), expected) << name;
    // And nothing the keyboard reaches is nameless.
    for (QWidget* widget = control("EdImie")->nextInFocusChain(); widget != control("EdImie"); widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus && widget->isVisibleTo(form.get())) {
            EXPECT_FALSE(spoken(widget).isEmpty()) << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
    }
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor& colour)
{
    // Linearises one 0–1 sRGB channel: small values are scaled down in a straight line, and larger
    // ones are raised to the power 2.4.
    const auto channel = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    // Green counts most and blue least, which matches how bright each primary looks to the eye.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
double contrast(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // Puts the lighter colour over the darker one, so the result runs from 1 (same colour) to 21
    // (black on white: 1.05 / 0.05).
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST_F(OrderFormTest, OnADarkDesktopTheAmountsAndTheRuleReadAndTheTotalStaysRed)
{
    open();
    // Dark comes first, so the light pass also checks that the form goes back to the designed
    // colours after a dark palette was set.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette = QApplication::style()->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        }
        // Set on the form, the palette reaches its child labels and the rule, which are then read
        // through their own palettes.
        form->setPalette(palette);
        const QColor window = palette.color(QPalette::Window);
        for (const char* amount : {"Label12", "Label13"})
            EXPECT_GE(contrast(control(amount)->palette().color(QPalette::WindowText), window), 7) << amount;
        const QWidget* rule = control("Shape1");
        // The rule is drawn with its background role, so that role's colour is the one measured.
        EXPECT_GE(contrast(rule->palette().color(rule->backgroundRole()), window), 7) << "the rule";
        const QColor total = control("Label11")->palette().color(QPalette::WindowText);
        // On both desktops the total stays a saturated red (hue 0). Only on the dark one may it be
        // lightened, to reach at least 4.5:1.
        EXPECT_EQ(total.hue(), 0) << "red";
        EXPECT_GT(total.saturation(), 100);
        if (dark) {
            EXPECT_GE(contrast(total, window), 4.5);
        } else {
            EXPECT_EQ(total, QColor(Qt::red)) << "the designed red on the designed window";
        }
    }
}

// A home the program cannot write to: it starts, says so naming the folder, shows the laboratory's
// prices, and neither sends nor tries to keep the customer's data.
TEST_F(OrderFormTest, AFolderThatCannotBeWrittenIsNamedAndThePricesStillShow)
{
    // A plain file named plik means plik/fotozam can never be created as a folder, so the own
    // folder cannot be written.
    writeFile(folder.file("plik"), "");
    ownFolder = folder.file("plik/fotozam");
    // The laboratory folder is the test's folder, where the fixture wrote the price list, so
    // prices can still be read.
    laboratoryFolder = folder.path();
    open();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, order::MessageIcon::Error);
    // The folder is named with a trailing separator, on a line of its own.
    EXPECT_NE(dialogs.messages[0].text.find("Nie można zapisywać w folderze programu:\n" + EnsureTrailingDelimiter(ownFolder) + "\n"), std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_NE(dialogs.messages[0].text.find("pokazuje ceny, ale nie zachowa danych klienta i nie wyśle zamówienia"),
              std::string::npos);

    addFiles({photo("a.jpg")});
    // One photo of the first size at the laboratory's price shows that prices load even though the
    // own folder cannot be written.
    EXPECT_EQ(text("Label12"), "0,35") << "the laboratory's price list";
    EXPECT_FALSE(control("Button1")->isEnabled());
    // The form says why sending is off, instead of leaving the customer with a dead button.
    EXPECT_EQ(text("LabelDlaczego"), "Nie można wysłać: folder programu jest tylko do odczytu.");
    form->close();
    // Still exactly one message: closing does not report again that Ust.ini cannot be written.
    EXPECT_EQ(dialogs.messages.size(), 1u) << "closing says nothing more";
}

// The desktop's default font (9 pt) gives the designed layout; a larger one a larger form in
// proportion, in which every caption still fits its control.
TEST_F(OrderFormTest, ALargerDesktopFontGivesALargerFormWithNothingCut)
{
    const QFont desktop = QApplication::font();
    // Puts the desktop font back when the test ends, even when an ASSERT leaves it early, so later
    // tests get the default font.
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{desktop};
    for (const double points : {9.0, 12.0, 16.0}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        open();
        // The form scales with the desktop font against the 9 pt design. At 12 pt the minimum is
        // 525·4/3 × 467·4/3 = 700 × 622.67, which toSize rounds to 700 × 623.
        const double scale = points / 9;
        EXPECT_EQ(form->minimumSize(), (QSizeF(525, 467) * scale).toSize());
        EXPECT_EQ(form->size(), form->minimumSize());
        // The form's own font stays one point below the 9 pt desktop font, in the same ratio: at
        // 16 pt it is 8·16/9 ≈ 14.22 pt.
        EXPECT_NEAR(form->font().pointSizeF(), 8 * scale, 0.01);
        for (QWidget* widget : form->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(widget);
            const auto* button = qobject_cast<QPushButton*>(widget);
            // Only labels with text and push buttons are measured; empty markers and other
            // controls are skipped.
            if (!(label && !label->text().isEmpty()) && !button)
                continue;
            const QSize needed = widget->sizeHint();
            // One pixel is allowed for rounding in the scaled geometry.
            EXPECT_LE(needed.width(), widget->width() + 1) << widget->objectName().toStdString();
            EXPECT_LE(widget->fontMetrics().height(), widget->height()) << widget->objectName().toStdString();
        }
        // Closed before the next size, because open() replaces the form and each pass must start
        // afresh with its own font.
        form->close();
    }
}

TEST_F(OrderFormTest, TheCaptionComesFromTheServerSettings)
{
    open();
    // Without a name in fsrv.ini the caption falls back to "FTP".
    EXPECT_EQ(form->windowTitle(), "FTP");

    // The name is written as the one-byte Polish encoding used for the program's files; the title
    // check after the restart shows it is read back as proper letters.
    writeFile(folder.file("fsrv.ini"), "[Dane]\r\nNazwa=Fotolab \xAF\xF3\xB3ty - zam\xF3wienia\r\n");
    restart();
    EXPECT_EQ(form->windowTitle(), "Fotolab Żółty - zamówienia");
}

// Installed, the program lives in a system folder: the customer's files go to the folder the launcher
// names, and a laboratory's change to its own files reaches the customer at the next start.
TEST_F(OrderFormTest, AnInstalledProgramKeepsTheCustomersFilesApartFromTheLaboratorys)
{
    const TempFolder own;
    const TempFolder laboratory;
    ownFolder = own.path();
    laboratoryFolder = laboratory.path();
    writeFile(laboratory.file("fsrv.ini"), "[Dane]\r\nNazwa=Fotolab A\r\n");
    // The price list now exists only in the laboratory's folder, so the form must copy it to the
    // customer's folder (checked below).
    std::filesystem::rename(folder.file(".setcen.txt"), laboratory.file(".setcen.txt"));
    open();
    EXPECT_EQ(form->windowTitle(), "Fotolab A");
    type(control("EdImie"), "Ola");
    // The laboratory's change happens between starts; after the restart the title must follow it
    // while the typed name is kept.
    writeFile(laboratory.file("fsrv.ini"), "[Dane]\r\nNazwa=Fotolab B\r\n");
    restart();

    EXPECT_EQ(form->windowTitle(), "Fotolab B");
    EXPECT_EQ(text("EdImie"), "Ola");
    EXPECT_TRUE(std::filesystem::exists(own.file("Ust.ini")));
    EXPECT_EQ(readFile(own.file(".setcen.txt")), readFile(laboratory.file(".setcen.txt")));
    // Copying the shipped price list produces no stale-price warning.
    EXPECT_TRUE(dialogs.messages.empty()) << "the shipped price list is current";
    // The customer's Ust.ini goes only to their own folder, never to the laboratory's folder or
    // the program's.
    EXPECT_FALSE(std::filesystem::exists(laboratory.file("Ust.ini")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("Ust.ini")));

    // An empty pick still opens the file dialog, and the folder the dialog was asked to start in
    // is recorded.
    addFiles({});
    EXPECT_EQ(dialogs.filePickRequests.back().initialFolder, QDir::toNativeSeparators(QDir::homePath()).toStdString())
        << "the photos are in the customer's home, not in the program's system folder";
}

TEST_F(OrderFormTest, TheFirstKeystrokeInARequiredFieldHidesItsMarker)
{
    const std::pair<const char*, const char*> fields[] = {
        {"EdImie", "ImgImie"}, {"EdNazwisko", "ImgNazw"}, {"MAdr", "ImgAdres"},
        {"EdMail", "ImgMail"}, {"EdTel", "ImgTel"},
    };
    open();
    for (const auto& [field, marker] : fields) {
        // Markers start hidden, so each one is shown by hand first to see whether the keystroke
        // hides it.
        control(marker)->show();
        QTest::keyClick(control(field), Qt::Key_A);
        EXPECT_FALSE(control(marker)->isVisible()) << field;

        control(marker)->show();
        // Removes the "a" typed above, leaving the field empty; the marker must stay hidden even
        // so.
        QTest::keyClick(control(field), Qt::Key_Backspace);
        EXPECT_TRUE(text(field).isEmpty());
        EXPECT_FALSE(control(marker)->isVisible()) << field << ": deleting the last character hides it too";
    }
}

TEST_F(OrderFormTest, RemarksAndPaperTouchNoMarker)
{
    open();
    const char* markers[] = {"ImgImie", "ImgNazw", "ImgAdres", "ImgMail", "ImgTel", "ImgZdj"};
    for (const char* marker : markers)
        control(marker)->show();

    type(control("MUwagi"), "Proszę o szybką realizację");
    // One step down the paper list, from Błyszczący to Matowy.
    QTest::keyClick(control("CBPapier"), Qt::Key_Down);
    ASSERT_EQ(control<QComboBox>("CBPapier")->currentText(), "Matowy");

    for (const char* marker : markers)
        EXPECT_TRUE(control(marker)->isVisible()) << marker;
}

TEST_F(OrderFormTest, TheCustomerFindsTheFormAsTheyLeftIt)
{
    open();
    type(control("EdImie"), " Ola ");
    type(control("EdNazwisko"), "\"Żak\"");
    type(control("MAdr"), "ul. Długa 1\n00-001 Warszawa");
    type(control("EdMail"), "ola@example.pl");
    type(control("EdTel"), "'600 100 200'");
    // Down moves pickup to its second item, and End moves the size to the last one, 30x45.
    QTest::keyClick(control("CBOdbior"), Qt::Key_Down);
    QTest::keyClick(control("CBRozm"), Qt::Key_End);
    QTest::keyClick(control("CBPapier"), Qt::Key_Down);
    // Closing writes Ust.ini and the new form reads it, so every value below has made the round
    // trip.
    restart();

    EXPECT_EQ(text("EdImie"), "Ola") << "blanks around the value are dropped";
    EXPECT_EQ(text("EdNazwisko"), "Żak") << "matching quotes are dropped";
    EXPECT_EQ(text("MAdr"), "ul. Długa 1\n00-001 Warszawa");
    EXPECT_EQ(text("EdMail"), "ola@example.pl");
    EXPECT_EQ(text("EdTel"), "600 100 200");
    EXPECT_EQ(control<QComboBox>("CBOdbior")->currentText(), "Poczta");
    EXPECT_EQ(control<QComboBox>("CBRozm")->currentText(), "30x45");
    EXPECT_EQ(control<QComboBox>("CBPapier")->currentText(), "Matowy");
    // A clean reload shows no message.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OrderFormTest, AnAddressComesBackExactlyAsTyped)
{
    // The cases cover a trailing line break, an address that is only a line break, and an empty
    // middle line; each must come back unchanged.
    const QString addresses[] = {"ul. Długa 1\n00-001 Warszawa", "ul. Długa 1\n00-001 Warszawa\n", "\n", "a\n\nb"};
    open();
    for (const QString& address : addresses) {
        control<QPlainTextEdit>("MAdr")->setPlainText(address);
        // Each address goes through its own close and reopen before the next one is set.
        restart();
        EXPECT_EQ(text("MAdr"), address);
    }
    control<QPlainTextEdit>("MAdr")->clear();
    type(control("MAdr"), "a%13%10b");
    restart();
    EXPECT_EQ(text("MAdr"), "a\nb") << "the six characters typed literally become a line break";
}

// Regression: a pasted line break went into Ust.ini as raw lines that overrode the customer's phone
// and print size at the next start.
TEST_F(OrderFormTest, APastedLineBreakInASingleLineFieldBecomesASpace)
{
    open();
    // Typed first, so the test can show that the pasted "Tel=999" does not replace the stored
    // phone number.
    type(control("EdTel"), "600");
    // All three kinds of line break appear: CR LF, LF and lone CR. Each, including the
    // two-character CR LF, becomes a single space.
    QGuiApplication::clipboard()->setText("Jan\r\nTel=999\n[Zdjecia]\rRozmiar=30x45");
    control("EdImie")->setFocus();
    QTest::keyClick(control("EdImie"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text("EdImie"), "Jan Tel=999 [Zdjecia] Rozmiar=30x45");
    restart();
    EXPECT_EQ(text("EdImie"), "Jan Tel=999 [Zdjecia] Rozmiar=30x45");
    EXPECT_EQ(text("EdTel"), "600");
    // The pasted "Rozmiar=30x45" must not change the stored size, which stays on the first item.
    EXPECT_EQ(control<QComboBox>("CBRozm")->currentIndex(), 0);
}

TEST_F(OrderFormTest, StoredSelectionsMatchItemsWithoutLetterCase)
{
    // "poczta" and "MATOWY" differ only in letter case from their items; 13x18 is not among the
    // sizes at all.
    writeFile(folder.file("Ust.ini"), "[Dane]\r\nOdbior=poczta\r\n[Zdjecia]\r\nRozmiar=13x18\r\nPapier=MATOWY\r\n");
    open();
    EXPECT_EQ(control<QComboBox>("CBOdbior")->currentText(), "Poczta");
    EXPECT_EQ(control<QComboBox>("CBRozm")->currentIndex(), 0) << "an unknown size selects the first";
    EXPECT_EQ(control<QComboBox>("CBPapier")->currentText(), "Matowy");
}

TEST_F(OrderFormTest, ClosingWritesAllEightKeysInOrderEvenWhenEmpty)
{
    open();
    form->close();
    // The eight keys are written with CR LF endings, in a fixed order, with empty values kept.
    // Pickup and size hold their first items, and the paper is written in the one-byte encoding.
    EXPECT_EQ(readFile(folder.file("Ust.ini")),
              "[Dane]\r\nImie=\r\nNazw=\r\nAdr=\r\nMail=\r\nTel=\r\nOdbior=Osobisty\r\n"
              "[Zdjecia]\r\nRozmiar=8,9x12,7\r\nPapier=B\xB3yszcz\xB9" "cy\r\n");
}

// Regression: Ust.ini was written only when the form closed; after a crash or a power cut the
// customer typed everything again. It is written when an order is sent too.
TEST_F(OrderFormTest, WhatWasTypedIsKeptWhenAnOrderIsSent)
{
    writeFile(folder.file("fsrv.ini"), "[Dane]\r\nHost=127.0.0.1\r\nPort=9\r\n");
    open();
    for (const char* field : {"EdImie", "EdNazwisko", "EdTel"})
        type(control(field), "x");
    type(control("EdMail"), "x@x.pl");
    type(control("MAdr"), "x");
    // The test writes the photo file itself before adding it, rather than using photo().
    test::writeFile(folder.file("a.jpg"), test::standInJpeg());
    addFiles({folder.file("a.jpg")});
    // Turns the button on directly, so the click reaches the send whatever the form's own checks
    // decide.
    control<QPushButton>("Button1")->setEnabled(true);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    // Read while the form is still open, which shows the file was written by the send and not by
    // closing.
    EXPECT_EQ(readFile(folder.file("Ust.ini")),
              "[Dane]\r\nImie=x\r\nNazw=x\r\nAdr=x\r\nMail=x@x.pl\r\nTel=x\r\nOdbior=Osobisty\r\n"
              "[Zdjecia]\r\nRozmiar=8,9x12,7\r\nPapier=B\xB3yszcz\xB9" "cy\r\n")
        << "before the form closes";
}

TEST_F(OrderFormTest, AReadOnlyCustomerFileIsReportedOnceAndTheFormStillCloses)
{
    const std::string path = folder.file("Ust.ini");
    writeFile(path, "[Dane]\r\nImie=Ola\r\n");
    // Read rights only, so the form cannot rewrite the file when it closes.
    std::filesystem::permissions(pathOf(path), std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                                   | std::filesystem::perms::others_read);
    open();
    type(control("EdImie"), "nna");

    // Failing to save does not stop the window from closing.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The message names the file's full path.
    EXPECT_EQ(dialogs.messages[0],
              (test::ShownMessage{test::ShownMessage::Box, "Fotozam", "Unable to write to " + path + ".", order::MessageIcon::Error}));
    // The file keeps its first contents; the typed letters were not saved.
    EXPECT_EQ(readFile(path), "[Dane]\r\nImie=Ola\r\n");
}

} // namespace
} // namespace fotozam::ui
