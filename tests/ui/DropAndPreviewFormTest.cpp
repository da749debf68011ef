/*
 * Drives the order form through drag-and-drop, tooltip hovers and keyboard shortcuts to check how
 * photos enter the list and how their previews, print-quality marks and crop choices show. The
 * fixture builds on OrderFormFixture and opens the form before each test. image writes real JPEGs
 * of a given size and EXIF orientation. drop sends a drag-move and then a drop to the form's
 * window and reports whether a copy was taken. hover raises a tooltip on a file-name cell and
 * waits for the preview to load, and waitForHeaders waits for every row, so tests call one of them
 * before reading marks or tips.
 */
#include "ui/OrderFormFixture.h"

#include "support/TestImages.h"
#include "ui/CropWindow.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <optional>

namespace fotozam::ui {
namespace {

using test::ShownMessage;
using test::twoColourImage;
using test::writeImage;

// Grid column indices for index(row, column): 0, 1 and 2 in the order declared.
enum { Ilosc, Plik, Kat };

class DropAndPreviewFormTest : public test::OrderFormFixture {
protected:
    void SetUp() override
    {
        OrderFormFixture::SetUp();
        // Every test starts with the form already open.
        open();
    }

    // A JPEG of width x height in the test's folder; its full path.
    std::string image(const std::string& name, int width, int height, int exifOrientation = 0)
    {
        const std::string path = folder.file(name);
        // EXPECT rather than ASSERT: a failed write is reported, but the path is still returned to
        // the caller.
        EXPECT_TRUE(writeImage(path, twoColourImage(width, height), "jpg", exifOrientation));
        return path;
    }

    static QUrl fileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

    // Drags urls from a file manager onto target and drops them there, as the window system delivers
    // it; whether the form took them, as a copy.
    bool drop(QWidget* target, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        // Text rides along with the urls, so a text field that took the text instead of the photos
        // would leave text behind, which the tests check for.
        data.setText("text a text field would take");
        // The point is in form coordinates because both events go to the form's top-level window,
        // which routes them to the widget under that point.
        const QPoint at = target->mapTo(form.get(), target->rect().center());
        // All three actions are offered, so the CopyAction check below tests the form's own
        // choice.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier, QEvent::DragMove);
        QApplication::sendEvent(form->windowHandle(), &move);
        // What the cursor would show during the drag: accepted, and as a copy.
        const bool welcome = move.isAccepted() && move.dropAction() == Qt::CopyAction;
        QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->windowHandle(), &drop);
        // Lets the work queued by the drop run before the caller reads the grid or the messages.
        QApplication::processEvents();
        EXPECT_EQ(welcome, drop.isAccepted()) << "the cursor told the truth";
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }

    // Rests the mouse on the file name of row; the tooltip shown once the preview is complete.
    QString hover(int row)
    {
        const QRect cell = grid()->visualRect(grid()->model()->index(row, Plik));
        // The viewport needs the local point to find the cell, and the global point to place the
        // tooltip.
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid()->viewport()->mapToGlobal(cell.center()));
        // A tooltip hides when its window becomes active, which the window system may do late.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QApplication::sendEvent(grid()->viewport(), &help);
        // Waits up to 10 s for the loading text to leave the tooltip, so the returned tip holds
        // the finished preview.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::text().contains("Wczytywanie"); }, 10000));
        // An empty string when no tooltip is up, which a test can compare directly.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // A row counts as marked when its file-name cell carries any decoration; the tests below mark
    // poor print quality this way.
    bool marked(int row) { return !grid()->model()->index(row, Plik).data(Qt::DecorationRole).isNull(); }

    // Waits until every row's header is known.
    void waitForHeaders()
    {
        // Each row gets its own 10 s wait for its tooltip to move past the loading text.
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return grid()->model()->index(row, Plik).data(Qt::ToolTipRole) != "Wczytywanie podglądu…"; }, 10000));
    }

    void choosePrintSize(const QString& size) { control<QComboBox>("CBRozm")->setCurrentText(size); }
};

TEST_F(DropAndPreviewFormTest, DroppedFilesComeFirstThenEachFolderAsTheButtonsAddThem)
{
    // Files a, b and notes sit in the folder's root; Foto holds c and d, Inne holds e.
    const std::string a = photo("a.jpg"), b = photo("B.TIFF"), notes = photo("notatki.txt");
    photo("Foto/c.jpg");
    photo("Foto/d.tif");
    photo("Inne/e.gif");
    // Shown first, so the check below proves that adding photos hides it.
    control("ImgZdj")->show();

    // Dropped as Foto, a, notes, Inne, b, the list gets the loose files in drop order, then each
    // folder's photos in drop order.
    EXPECT_TRUE(drop(grid(), {fileUrl(folder.file("Foto")), fileUrl(a), fileUrl(notes), fileUrl(folder.file("Inne")), fileUrl(b)}));

    // Folder paths end in a slash, and Kat holds that path for photos taken from a folder and ""
    // for loose files.
    const QString foto = QString::fromStdString(folder.file("Foto/")), inne = QString::fromStdString(folder.file("Inne/"));
    EXPECT_EQ(column(Plik), QStringList({a.c_str(), b.c_str(), foto + "d.tif", foto + "c.jpg", inne + "e.gif"}));
    EXPECT_EQ(column(Kat), QStringList({"", "", foto, foto, inne}));
    EXPECT_FALSE(control("ImgZdj")->isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find(":\nnotatki.txt\n"), std::string::npos) << "a file no photo mask matches is named";
    dialogs.messages.clear();

    // Both items are already in the list: no row is added and no text reaches the field, yet the
    // drop counts as taken and yields one message per item.
    EXPECT_TRUE(drop(control("EdImie"), {fileUrl(a), fileUrl(folder.file("Foto"))})) << "a text field takes photos too";
    EXPECT_EQ(text("EdImie"), "");
    EXPECT_EQ(grid()->model()->rowCount(), 5);
    EXPECT_EQ(dialogs.messages, (std::vector<ShownMessage>{
                                    {ShownMessage::Dialog, "", "Plik " + a + " został już wcześniej dodany.", order::MessageIcon::Error},
                                    {ShownMessage::Box, "Bład", "Zawartość katalogu został już wcześniej dodana", order::MessageIcon::Error}}));
}

TEST_F(DropAndPreviewFormTest, ADropOfAnythingButLocalFilesAndFoldersIsRefused)
{
    const std::string a = photo("a.jpg");
    // Remote urls, a mix of local and remote, a file on another host, a missing file, a device
    // file and an empty list; one bad url refuses the whole drop.
    const QList<QList<QUrl>> refused = {
        {QUrl("https://example.com/a.jpg")},
        {fileUrl(a), QUrl("https://example.com/b.jpg")},
        {QUrl("file://other-host/share/a.jpg")},
        {fileUrl(folder.file("gone.jpg"))},
        {fileUrl("/dev/null")},
        {},
    };
    for (const auto& urls : refused) {
        EXPECT_FALSE(drop(grid(), urls)) << urls.size();
        // Tried on a text field as well, where the text in the mime data could otherwise be taken.
        EXPECT_FALSE(drop(control("MAdr"), urls)) << urls.size();
    }
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DropAndPreviewFormTest, NothingIsDroppedWhileTheOrderIsSent)
{
    // The form is restarted so it reads this server setting before the order is sent.
    test::writeFile(folder.file("fsrv.ini"), "[Dane]\r\nHost=127.0.0.1\r\nPort=9\r\n");
    restart();
    // Every required field is filled, so the button goes on to the sending stage.
    for (const char* field : {"EdImie", "EdNazwisko", "EdTel"})
        control<QLineEdit>(field)->setText("x");
    control<QLineEdit>("EdMail")->setText("x@x.pl");
    control<QPlainTextEdit>("MAdr")->setPlainText("x");
    addFiles({photo("a.jpg")});

    // The drop comes while the progress window is up.
    std::optional<bool> tookTheDrop;
    QTimer whileSending;
    // The 1 ms timer fires inside the modal loop that the click opens, and it tries one drop as
    // soon as a modal window is active.
    QObject::connect(&whileSending, &QTimer::timeout, [&] {
        if (!tookTheDrop && QApplication::activeModalWidget())
            tookTheDrop = drop(grid(), {fileUrl(photo("b.jpg"))});
    });
    whileSending.start(1);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    whileSending.stop();
    // If no modal window ever appeared, tookTheDrop stays empty and this check fails instead of
    // passing.
    EXPECT_EQ(tookTheDrop, false);
    EXPECT_EQ(column(Plik), QStringList({photo("a.jpg").c_str()}));
    EXPECT_TRUE(drop(grid(), {fileUrl(photo("b.jpg"))})) << "once the order has gone";
}

TEST_F(DropAndPreviewFormTest, TheFileNameShowsAPreviewTurnedAsTheCameraHeldIt)
{
    // EXIF orientation 6 on an 1800 × 1200 file means the photo stands 1200 wide and 1800 tall.
    const std::string upright = image("pion.jpg", 1800, 1200, 6), unreadable = photo("zepsute.jpg");
    addFiles({upright, unreadable});
    choosePrintSize("10,2x15,2");

    const QString tip = hover(0);
    EXPECT_TRUE(tip.contains("1200 × 1800 pikseli, ")) << tip.toStdString();
    // 1200 px over 10.2 cm (4.016 in) is 298.8 ppi and 1800 px over 15.2 cm (5.984 in) is 300.8
    // ppi; the lower one, cut to 298, is shown.
    EXPECT_TRUE(tip.contains(" KB<br>Odbitka 10,2x15,2: dobra jakość (298 ppi)")) << tip.toStdString();
    const qsizetype start = tip.indexOf("base64,") + 7;
    const QImage thumbnail = QImage::fromData(QByteArray::fromBase64(tip.mid(start, tip.indexOf('\'', start) - start).toLatin1()));
    // The preview's longer side is 256, so a 2:3 upright photo becomes 170.67, cut to 170, by 256.
    ASSERT_EQ(thumbnail.size(), QSize(170, 256));
    // Top middle of the turned preview must be red, proving that the EXIF turn was applied.
    EXPECT_GT(QColor(thumbnail.pixel(85, 10)).red(), 200) << "turned clockwise: the left half on top";

    EXPECT_EQ(hover(1), "Nie można odczytać obrazu");
    EXPECT_FALSE(marked(1));
}

TEST_F(DropAndPreviewFormTest, PoorPhotosAreMarkedForThePrintSizeChosen)
{
    choosePrintSize("10,2x15,2");
    // At 10.2 × 15.2 cm these give the lower of 498/501, 174/167 and 119/106 ppi, so 498, 167 and
    // 106.
    addFiles({image("duze.jpg", 3000, 2000), image("srednie.jpg", 1000, 700), image("male.jpg", 640, 480)});
    waitForHeaders();
    EXPECT_FALSE(marked(0));
    EXPECT_FALSE(marked(1)) << "167 ppi at 10,2x15,2";
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(hover(2).contains("Odbitka 10,2x15,2: słaba jakość — odbitka może być nieostra (106 ppi)"));

    QSignalSpy changed(grid()->model(), &QAbstractItemModel::dataChanged);
    choosePrintSize("30x45");
    // A single dataChanged for the whole grid, not one per row.
    EXPECT_EQ(changed.count(), 1) << "the grid is told at once";
    // 2000 px over 30 cm and 3000 px over 45 cm are both 169.3 ppi; at 30 × 45 the other two drop
    // to 56 and 36.
    EXPECT_FALSE(marked(0)) << "169 ppi at 30x45";
    EXPECT_TRUE(marked(1) && marked(2));
    choosePrintSize("8,9x12,7");
    // At 8.9 × 12.7 cm the middle photo gets 199 ppi and the small one 128, so the mark falls
    // between 128 and 167 ppi.
    EXPECT_FALSE(marked(0) || marked(1));
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(hover(1).contains("Odbitka 8,9x12,7: wystarczająca jakość (199 ppi)"));

    choosePrintSize("30x45");
    EXPECT_TRUE(QToolTip::isVisible());
    // The tooltip still up from hover(1) is rebuilt for the new size without a new hover: 1000 px
    // over 45 cm gives 56 ppi.
    EXPECT_TRUE(QToolTip::text().contains("Odbitka 30x45: słaba jakość — odbitka może być nieostra (56 ppi)"))
        << "the tooltip on show follows the size at once: " << QToolTip::text().toStdString();
}

} // namespace
// The crop window, by the keyboard alone: Ctrl+R on the form opens it on the current photo; arrows
// and + make the frame the customer's own, C takes the whole photo, Esc forgets, Enter keeps; the
// hover preview names the fill the photo goes with.
TEST_F(DropAndPreviewFormTest, TheCropWindowIsDrivenByTheKeyboardAndItsChoiceReachesTheList)
{
    choosePrintSize("10,2x15,2");
    addFiles({image("a.jpg", 400, 300), image("b.jpg", 400, 300)});
    waitForHeaders();
    // The window closed, gone, and the form active again (the offscreen platform activates nothing).
    const auto backToTheForm = [&] {
        // Runs the pending deleteLater, so findChild no longer sees the closed window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(form->findChild<ui::CropWindow*>(), nullptr);
        QApplication::setActiveWindow(form.get());
    };
    const auto openCrop = [&] {
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QToolTip::hideText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        // A button's shortcut clicks it as the mouse would, pressed for a moment.
        ui::CropWindow* window = nullptr;
        // Polls for up to 2 s in 10 ms steps, because the shortcut's click releases the button
        // only after a short delay.
        for (int waited = 0; !window && waited < 2000; waited += 10) {
            QTest::qWait(10);
            window = form->findChild<ui::CropWindow*>();
        }
        if (window) {
            QApplication::setActiveWindow(window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    };
    ui::CropWindow* window = openCrop();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->fit().fill, order::PaperFill::FillPaper);
    // Each button is looked up by its accessible name, so screen readers can name it.
    for (const char* name : {"Wypełnij papier", "Całe zdjęcie", "Własny kadr", "Obróć ramkę", "Zastosuj do wszystkich", "OK", "Anuluj"}) {
        bool found = false;
        for (const QPushButton* button : window->findChildren<QPushButton*>())
            found = found || button->accessibleName() == QString::fromUtf8(name);
        EXPECT_TRUE(found) << name;
    }
    const int row = window->row();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(window, Qt::Key_Right);
    // Three Right presses and one Minus switch the fill to the customer's own frame, moved right
    // and made smaller.
    QTest::keyClick(window, Qt::Key_Minus);
    EXPECT_EQ(window->fit().fill, order::PaperFill::OwnFrame);
    EXPECT_GT(window->fit().centreX, 0.5) << "moved right";
    EXPECT_LT(window->fit().size, 1) << "made smaller";
    QTest::keyClick(window, Qt::Key_Return);
    backToTheForm();
    EXPECT_TRUE(hover(row).contains("Kadr: własny kadr")) << hover(row).toStdString();

    window = openCrop();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_C);
    EXPECT_EQ(window->fit().fill, order::PaperFill::WholePhoto);
    QTest::keyClick(window, Qt::Key_Escape);
    backToTheForm();
    // Esc dropped the whole-photo choice, so the frame kept before stays.
    EXPECT_TRUE(hover(row).contains("Kadr: własny kadr")) << "cancelled";

    window = openCrop();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_C);
    // Applies whole-photo to every row before Enter keeps it.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->accessibleName() == "Zastosuj do wszystkich")
            button->click();
    QTest::keyClick(window, Qt::Key_Return);
    backToTheForm();
    const QString tip = hover(0);
    EXPECT_TRUE(tip.contains("Kadr: całe zdjęcie"));
    EXPECT_TRUE(hover(1).contains("Kadr: całe zdjęcie"));
    // The preview shows the photo on its white sheet of the paper's shape.
    const qsizetype start = tip.indexOf("base64,") + 7;
    const QImage preview = QImage::fromData(QByteArray::fromBase64(tip.mid(start, tip.indexOf('\'', start) - start).toLatin1()));
    // The 400 × 300 photo lies landscape, so the sheet is 15.2 by 10.2, a ratio of 1.49, within
    // 0.02.
    EXPECT_NEAR(static_cast<double>(preview.width()) / preview.height(), 15.2 / 10.2, 0.02);
    // A 4:3 photo (1.33) fits the 1.49 sheet by its height, which leaves white bands at the left
    // and right, so a pixel 3 px in from the left edge is near white.
    EXPECT_GT(QColor(preview.pixel(3, preview.height() / 2)).lightness(), 245);
    addFiles({image("c.jpg", 400, 300)});
    EXPECT_TRUE(hover(2).contains("Kadr: całe zdjęcie")) << "a photo added later takes the mode for all";
}

} // namespace fotozam::ui
