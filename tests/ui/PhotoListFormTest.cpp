#include "ui/OrderFormFixture.h"

#include <QApplication>

#include <functional>

namespace fotozam::ui {
namespace {

using test::ShownMessage;

// Grid column indexes in display order, used both with model()->index(row, column) and with
// column().
enum { Ilosc, Plik, Kat };

class PhotoListFormTest : public test::OrderFormFixture {
protected:
    // The form is opened only after the fixture's own setup, so every test starts on an open form
    // with no rows.
    void SetUp() override
    {
        OrderFormFixture::SetUp();
        open();
    }

    // Starts editing a quantity as a person does: the cell, then a key.
    QLineEdit* startEditing(int row, const QString& firstKey)
    {
        // The cell is made current first so that the key typed next opens the editor on it; the
        // result is null if no editor opened.
        grid()->setCurrentIndex(grid()->model()->index(row, Ilosc));
        test::type(grid(), firstKey);
        return quantityEditor();
    }

    // The box every refusal from the edited cell is expected to show: titled "Fotozam", with the
    // error icon.
    ShownMessage error(const std::string& text) { return {ShownMessage::Box, "Fotozam", text, order::MessageIcon::Error}; }
};

TEST_F(PhotoListFormTest, AddsChosenFilesAndReportsEachOneAlreadyListed)
{
    const std::string a = photo("Foto/a.jpg"), b = photo("Foto/b.jpg"), c = photo("Foto/ć.jpg");
    control("ImgZdj")->show();
    // An empty pick stands for the customer cancelling the file dialog.
    addFiles({});
    EXPECT_TRUE(control("ImgZdj")->isVisible()) << "cancelling changes nothing";

    addFiles({a, b});
    // b comes a second time here: it is refused with one message while c is still added, giving
    // three rows, not four.
    addFiles({b, c});

    EXPECT_FALSE(control("ImgZdj")->isVisible());
    EXPECT_EQ(column(Plik), QStringList({a.c_str(), b.c_str(), QString::fromStdString(c)}));
    EXPECT_EQ(column(Ilosc), QStringList({"1", "1", "1"}));
    EXPECT_EQ(column(Kat), QStringList({"", "", ""}));
    // The record keeps only the file name, without its folder.
    EXPECT_EQ(form->photos().record(2).Nazwa, "ć.jpg");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              (ShownMessage{ShownMessage::Dialog, "", "Plik " + b + " został już wcześniej dodany.", order::MessageIcon::Error}));

    // front() is the first request, made before any photo was added, so it still opens in the
    // program's folder.
    const order::FilePickRequest& request = dialogs.filePickRequests.front();
    EXPECT_EQ(request.title, "Dodawanie plików");
    EXPECT_EQ(request.initialFolder, EnsureTrailingDelimiter(folder.path())) << "the program's folder before any photo is taken";
    EXPECT_TRUE(request.filter.starts_with("Wszystkie formaty plików|*.gif;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.heic;*.heif;*.png;*.webp| Mapa"));
    EXPECT_TRUE(request.filter.ends_with("|Mapa bitowa windows BMP|*.bmp|Zdjęcie z telefonu HEIC|*.heic;*.heif|Obraz PNG|*.png|Obraz WebP|*.webp"));
}

TEST_F(PhotoListFormTest, AddsAFolderInMaskOrderWithoutDuplicateTests)
{
    const std::string a = photo("Foto/a.JPG");
    photo("Foto/b.jpeg");
    photo("Foto/c.tif");
    photo("Foto/IMG_0001.HEIC");
    photo("Foto/zrzut.png");
    photo("Foto/notatki.txt");
    photo("Foto/film.MOV");
    photo("Foto/.nomedia");
    addFiles({a});
    addFolder(folder.file("Foto"));

    const QString f = QString::fromStdString(folder.file("Foto/"));
    EXPECT_EQ(column(Plik), QStringList({a.c_str(), f + "c.tif", f + "a.JPG", f + "b.jpeg", f + "IMG_0001.HEIC", f + "zrzut.png"}))
        << "a loose photo comes again as a folder photo; the phone formats after the laboratory's";
    EXPECT_EQ(column(Kat), QStringList({"", f, f, f, f, f}));
    EXPECT_EQ(form->photos().record(1).Nazwa, "c.tif");
    EXPECT_EQ(dialogs.folderPickTitles, std::vector<std::string>{"Dodawanie katalogu"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (ShownMessage{ShownMessage::Dialog, "",
                                                  "Pominięto pliki, które nie są zdjęciami w obsługiwanym formacie:\nfilm.MOV\nnotatki.txt\n"
                                                  "Program przyjmuje zdjęcia JPEG, TIFF, BMP, GIF, HEIC, HEIF, PNG i WebP.",
                                                  order::MessageIcon::Information}))
        << "named in one message; the folder's hidden files are not the customer's";

    // a is in the list once as a loose file and once from its folder, so this third attempt is
    // refused: six rows stay and a second message appears.
    addFiles({a});
    EXPECT_EQ(grid()->model()->rowCount(), 6);
    ASSERT_EQ(dialogs.messages.size(), 2u) << "a file added with its folder counts as added";
}

TEST_F(PhotoListFormTest, TheDialogsOpenWhereTheCustomerLastTookPhotosFromAlsoAfterARestart)
{
    const std::string a = photo("Wakacje/a.jpg");
    photo("Zima/b.jpg");
    const std::string ust = test::readFile(folder.file("Ust.ini"));
    addFiles({a});
    addFolder(folder.file("Zima"));
    // After the restart the dialogs must still remember the folders: the file dialog opens in
    // Zima, the folder last added, and the folder dialog's starts are Wakacje/ (the folder of the
    // last loose file) before the restart and Zima after it.
    restart();
    addFiles({});
    addFolder(std::nullopt);
    EXPECT_EQ(dialogs.filePickRequests.back().initialFolder, folder.file("Zima"));
    EXPECT_EQ(dialogs.folderPickStarts, (std::vector<std::string>{folder.file("Wakacje/"), folder.file("Zima")}));
    EXPECT_EQ(test::readFile(folder.file("Ust.ini")).find("Zima"), std::string::npos) << "Ust.ini keeps its own keys";

    // Once the remembered folder no longer exists, the folder dialog is given an empty start.
    std::filesystem::remove_all(folder.file("Zima"));
    addFolder(std::nullopt);
    EXPECT_EQ(dialogs.folderPickStarts.back(), "") << "a folder that is gone: the dialog's own choice";
}

TEST_F(PhotoListFormTest, CtrlZBringsBackTheLastTenRemovedPhotosWhereTheyWere)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back(photo("p" + std::to_string(i + 10) + ".jpg"));
    addFiles(paths);
    grid()->setCurrentIndex(grid()->model()->index(0, Plik));
    for (int i = 0; i < 10; ++i)
        QTest::mouseClick(control("SpeedButton2"), Qt::LeftButton);
    grid()->setCurrentIndex(grid()->model()->index(0, Plik));
    grid()->setFocus();
    // Ten button clicks and this Delete make eleven removals of the top row, leaving only
    // paths[11].
    QTest::keyClick(grid(), Qt::Key_Delete);
    ASSERT_EQ(grid()->model()->rowCount(), 1);

    control<QLineEdit>("EdImie")->setFocus();
    QTest::keyClicks(control("EdImie"), "Ala");
    // Ctrl+Z in a text field must not reach the photo list, which still has one row afterwards.
    QTest::keyClick(control("EdImie"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text("EdImie"), "") << "a text field undoes its own typing";
    EXPECT_EQ(grid()->model()->rowCount(), 1);

    grid()->setFocus();
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    QStringList expected;
    for (std::size_t i = 1; i < paths.size(); ++i)
        expected.push_back(QString::fromStdString(paths[i]));
    EXPECT_EQ(column(Plik), expected) << "each where it was; the eleventh removal is forgotten";
    // The 11 rows count 11 prints at 0,35 each, 3,85 in all.
    EXPECT_EQ(text("Label12"), "3,85") << "their prints count again: 11 at 0,35";
}

TEST_F(PhotoListFormTest, AFolderIsAddedOnceUntilAllItsPhotosAreRemoved)
{
    photo("Foto/a.jpg");
    photo("Foto/Nowy/b.jpg");
    addFolder(folder.file("Foto"));
    addFolder(folder.file("Foto/Nowy"));
    // The second add of Foto is refused, and Foto did not bring in b.jpg from Foto/Nowy, so the
    // rows are a.jpg and b.jpg.
    addFolder(folder.file("Foto"));
    EXPECT_EQ(grid()->model()->rowCount(), 2) << "a sub-folder is another folder";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], (ShownMessage{ShownMessage::Box, "Bład", "Zawartość katalogu został już wcześniej dodana",
                                                  order::MessageIcon::Error}));

    grid()->setCurrentIndex(grid()->model()->index(0, Plik));
    // Row 0 is a.jpg, the only photo from Foto, so after its removal Foto counts as not added and
    // comes back without a message, its photo appended at the end.
    QTest::mouseClick(control("SpeedButton2"), Qt::LeftButton);
    addFolder(folder.file("Foto"));
    EXPECT_EQ(column(Plik).last(), QString::fromStdString(folder.file("Foto/a.jpg")));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(PhotoListFormTest, AFolderWithoutPhotosAddsNothingAndNamesWhatItLeftOut)
{
    std::filesystem::create_directories(folder.file("Puste"));
    for (int i = 0; i < 12; ++i)
        photo("Puste/opis" + std::to_string(i) + ".txt");
    addFolder(folder.file("Puste"));
    // nullopt stands for cancelling the folder dialog, which adds nothing and shows nothing.
    addFolder(std::nullopt);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // In name order the twelve files run opis0, opis1, opis10, opis11, opis2 to opis7, opis8,
    // opis9; the list stops after ten names with opis7 and counts the last two.
    EXPECT_NE(dialogs.messages[0].text.find("opis7.txt\ni 2 innych\n"), std::string::npos) << dialogs.messages[0].text;
}

TEST_F(PhotoListFormTest, TheQuantityCellTakesWholeNonNegativeNumbers)
{
    struct Case {
        QString typed;
        QString stored;  // what the cell shows afterwards
        std::string error;
    };
    // "-" and "99999999999" fail as numbers with the field's conversion message, while "-3" is a
    // number and is refused by its own check; each refusal leaves the cell at its previous 1.
    const Case cases[] = {
        {"12", "12", ""},
        {"0", "0", ""},
        {"", "", ""},
        {"-", "1", "'-' is not a valid integer value for field 'Ilosc'"},
        {"99999999999", "1", "'99999999999' is not a valid integer value for field 'Ilosc'"},
        {"-3", "1", "Ilość odbitek nie może być ujemna."},
    };
    addFiles({photo("a.jpg")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.messages.clear();
        // The first key "5" only opens the editor; setText then puts the whole case in its place.
        QLineEdit* editor = startEditing(0, "5");
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        // Only the press: when the error appears, its box takes the key's release.
        QTest::keyPress(editor, Qt::Key_Return);
        if (c.error.empty()) {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_EQ(quantityEditor(), nullptr);
            // An accepted value closes the editor and returns the list from Edit to Browse.
            EXPECT_EQ(form->photos().state(), order::PhotoList::State::Browse);
        } else {
            EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{error(c.error)});
            EXPECT_EQ(quantityEditor(), editor) << "the editor stays open";
            EXPECT_EQ(form->photos().state(), order::PhotoList::State::Edit);
            // Escape abandons the refused text and the edit, restoring the stored value.
            QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_EQ(form->photos().state(), order::PhotoList::State::Browse);
        }
        EXPECT_EQ(column(Ilosc), QStringList{c.stored});
        // The cell is set back to 1 so that every case starts from the same stored value.
        startEditing(0, "1");
        QTest::keyClick(quantityEditor(), Qt::Key_Return);
    }
}

TEST_F(PhotoListFormTest, TheQuantityEditorRefusesOtherKeysAndEscapeAbandonsTheText)
{
    addFiles({photo("a.jpg")});
    QLineEdit* editor = startEditing(0, "7");
    // Only digits get through, so of "a,.x 8" just the 8 follows the first 7.
    test::type(editor, "a,.x 8");
    EXPECT_EQ(editor->text(), "78");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(column(Ilosc), QStringList{"1"});
    EXPECT_EQ(form->photos().state(), order::PhotoList::State::Browse);
}

TEST_F(PhotoListFormTest, LeavingTheCellStoresTheQuantity)
{
    addFiles({photo("a.jpg"), photo("b.jpg")});
    QLineEdit* editor = startEditing(0, "4");
    ASSERT_NE(editor, nullptr);
    // Moving to another row is enough to store the 4; the total becomes (4 + 1) prints at 0,35, so
    // 1,75.
    grid()->setCurrentIndex(grid()->model()->index(1, Ilosc));
    EXPECT_EQ(column(Ilosc), QStringList({"4", "1"}));
    EXPECT_EQ(text("Label12"), "1,75");
}

// Regression: Delete pressed to erase a digit removed the whole photo, without asking.
TEST_F(PhotoListFormTest, DeleteInTheEditorErasesTextAndOnTheGridRemovesThePhoto)
{
    addFiles({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});
    QLineEdit* editor = startEditing(1, "5");
    // The editor now holds "57"; Delete with the cursor at the start erases the 5 and must not
    // reach the grid.
    test::type(editor, "7");
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), "7");
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(column(Ilosc), QStringList({"1", "7", "1"}));

    // With the editor closed, the same key removes the current row, b.jpg, without asking.
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_EQ(column(Plik), QStringList({folder.file("a.jpg").c_str(), folder.file("c.jpg").c_str()}));
    EXPECT_EQ(form->photos().state(), order::PhotoList::State::Browse);
    // recNo counts from 1: c.jpg, now the second record, becomes current.
    EXPECT_EQ(form->photos().recNo(), 2) << "the cursor stands on the record that followed";
}

// Regression: Enter showed the refusal twice and then dropped the text; moving to another row
// dropped it silently. Whatever way the customer tries to leave, one box, and the text stays.
TEST_F(PhotoListFormTest, ARefusedQuantityStaysInItsEditorHoweverTheCustomerLeaves)
{
    // Focus is checked below, which needs the window to be active.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    addFiles({photo("a.jpg"), photo("b.jpg")});
    const std::pair<const char*, std::function<void(QLineEdit*)>> ways[] = {
        {"Enter", [](QLineEdit* editor) { QTest::keyPress(editor, Qt::Key_Return); }},
        {"Tab", [](QLineEdit* editor) { QTest::keyPress(editor, Qt::Key_Tab); }},
        {"Shift+Tab", [](QLineEdit* editor) { QTest::keyPress(editor, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"the down arrow", [](QLineEdit* editor) { QTest::keyPress(editor, Qt::Key_Down); }},
        {"another row", [this](QLineEdit*) {
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(grid()->model()->index(1, Plik)).center());
         }},
        {"a click elsewhere", [this](QLineEdit*) { QTest::mouseClick(control("EdImie"), Qt::LeftButton); }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        dialogs.messages.clear();
        // "-" as the first key opens the editor with the minus already in it, so "5" makes "-5", a
        // number refused as negative.
        QLineEdit* editor = startEditing(0, "-");
        test::type(editor, "5");
        leave(editor);
        // The Enter that closes the real box is released over the editor.
        QTest::keyRelease(editor, Qt::Key_Return);
        QApplication::processEvents();  // what the grid put off until its current cell settled
        // Whichever way was tried, the refusal is shown once, and the editor keeps its text, its
        // focus, its row and the Edit state.
        EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{error("Ilość odbitek nie może być ujemna.")});
        ASSERT_EQ(quantityEditor(), editor) << "the editor stays open";
        EXPECT_EQ(editor->text(), "-5");
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(grid()->currentIndex().row(), 0);
        EXPECT_EQ(form->photos().state(), order::PhotoList::State::Edit);
        EXPECT_EQ(form->photos().recNo(), 1);
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(column(Ilosc), QStringList({"1", "1"}));
        EXPECT_EQ(form->photos().state(), order::PhotoList::State::Browse);
    }
}

// Tab without the editor leaves the grid; with the editor open it stores and leaves it the same way.
TEST_F(PhotoListFormTest, TabFromTheEditorStoresAndLeavesTheGrid)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    addFiles({photo("a.jpg"), photo("b.jpg")});
    QLineEdit* editor = startEditing(0, "4");
    // With the editor open, Tab both stores the 4 and moves focus out of the grid, to EdImie.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(column(Ilosc), QStringList({"4", "1"}));
    EXPECT_EQ(quantityEditor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), control("EdImie"));
}

TEST_F(PhotoListFormTest, CtrlDeleteAsksFirst)
{
    addFiles({photo("a.jpg"), photo("b.jpg")});
    grid()->setCurrentIndex(grid()->model()->index(0, Plik));
    // Only the press: the confirmation box takes the release.
    dialogs.confirmations = {false};
    QTest::keyPress(grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid()->model()->rowCount(), 2);
    dialogs.confirmations = {true};
    QTest::keyPress(grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(column(Plik), QStringList{folder.file("b.jpg").c_str()});
    EXPECT_EQ(dialogs.messages.back(), (ShownMessage{ShownMessage::Confirmation, "", "Delete record?"}));
}

// The three photo buttons take no focus, so keyboard-only use needs their shortcuts. A shortcut
// clicks its button the way a mouse does, a moment later.
TEST_F(PhotoListFormTest, ThePhotoButtonsAnswerTheirShortcuts)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Waits up to 2000 ms for the row count, since a shortcut clicks its button only a moment
    // after the key.
    const auto rowsBecome = [this](int rows) { return QTest::qWaitFor([&] { return grid()->model()->rowCount() == rows; }, 2000); };

    control("EdImie")->setFocus();
    dialogs.filesToPick.push_back({photo("a.jpg"), photo("b.jpg")});
    // Alt+P adds the files queued in filesToPick while focus is in a text field.
    QTest::keyClick(control("EdImie"), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(rowsBecome(2));
    dialogs.foldersToPick.push_back(folder.file("Wakacje"));
    // The photo is placed in Wakacje after the folder is queued but before Alt+K, so the folder
    // holds it when it is read.
    photo("Wakacje/c.jpg");
    QTest::keyClick(control("MAdr"), Qt::Key_K, Qt::AltModifier);
    EXPECT_TRUE(rowsBecome(3));
    // Alt+U removes the current row, taking the list from three rows back to two.
    QTest::keyClick(control("EdTel"), Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(rowsBecome(2));
    EXPECT_EQ(text("EdImie"), "") << "no text field takes the keys";
}

TEST_F(PhotoListFormTest, TheGridAddsNoRowOfItsOwn)
{
    // On an empty grid neither a typed digit nor Insert creates a row.
    test::type(grid(), "3");
    QTest::keyClick(grid(), Qt::Key_Insert);
    EXPECT_EQ(grid()->model()->rowCount(), 0);

    addFiles({photo("a.jpg")});
    grid()->setCurrentIndex(grid()->model()->index(0, Plik));
    // Down on the last row and Insert must not append a row either, nor leave the list in an
    // editing state.
    QTest::keyClick(grid(), Qt::Key_Down);
    QTest::keyClick(grid(), Qt::Key_Insert);
    EXPECT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(form->photos().state(), order::PhotoList::State::Browse);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PhotoListFormTest, RemovingAndDoubleClickingDoNothingOnAnEmptyList)
{
    // The remove button and Delete on an empty list show no message.
    QTest::mouseClick(control("SpeedButton2"), Qt::LeftButton);
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_TRUE(dialogs.messages.empty());

    addFiles({photo("a.jpg"), photo("b.jpg")});
    const QModelIndex second = grid()->model()->index(1, Plik);
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(second).center());
    // The double click on the second row opens b.jpg, and only once.
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(second).center());
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{folder.file("b.jpg")});
}

} // namespace
} // namespace fotozam::ui
