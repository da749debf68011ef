/*
 * Tests QtDialogs in two ways: how it turns "label|patterns" filters into Qt's "label (patterns)"
 * form, and the real modal dialogs it opens. The dialog tests start a 10 ms timer before the
 * blocking call. Each tick looks for the active modal widget, records its texts or title, and
 * closes it so that the call returns.
 */
#include "ui/QtDialogs.h"

#include "support/QtPrinting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace fotozam::ui {
namespace {

TEST(QtDialogs, TurnsEachFilterPairIntoQtsForm)
{
    // Semicolons between patterns become spaces and the label's leading space is kept. A trailing
    // label with no "|" part, here "Niepełna", yields no filter.
    EXPECT_EQ(QtDialogs::qtFilters("Wszystkie formaty plików|*.gif;*.jpg| Mapa bitowa CompuServe GIF|*.gif|Niepełna"),
              QStringList({"Wszystkie formaty plików (*.gif *.jpg)", " Mapa bitowa CompuServe GIF (*.gif)"}));
    EXPECT_TRUE(QtDialogs::qtFilters("").isEmpty());
}

// The file dialog, open as the customer sees it: every text Qt puts on it is Polish.
TEST(QtDialogs, QtsOwnTextsArePolish)
{
    QStringList texts;
    QTimer inspector;
    QObject::connect(&inspector, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Ticks that come before the dialog is shown find no modal widget and wait for the next
        // one.
        if (!dialog)
            return;
        for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            texts << dialog->findChild<QLabel*>(label)->text();
        for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
            texts << button->text();
        // Rejecting the dialog is what makes pickFiles return the empty list checked below.
        dialog->reject();
    });
    inspector.start(10);
    QtDialogs dialogs("Fotozam");
    EXPECT_TRUE(dialogs.pickFiles({.title = "Dodawanie plików", .initialFolder = "/", .filter = "JPEG|*.jpg"}).empty());
    EXPECT_EQ(texts, QStringList({"Szukaj w:", "Nazwa &pliku:", "Pliki rodzaju:", "&Otwórz", "Anuluj"}));
}

// A box asked for without a title carries the program's, as its form does, not the executable's name.
TEST(QtDialogs, ABoxWithoutATitleCarriesTheProgramsTitle)
{
    QStringList titles;
    QTimer inspector;
    QObject::connect(&inspector, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titles << box->windowTitle();
            // Accepting closes each box, so messageBox returns and the second call can open its
            // own.
            box->accept();
        }
    });
    inspector.start(10);
    QtDialogs dialogs("Fotozam");
    dialogs.messageBox("", "Zamówienie zostało wysłane.", order::MessageIcon::Information, "");
    dialogs.messageBox("Bład", "Zawartość katalogu został już wcześniej dodana", order::MessageIcon::Error, "");
    EXPECT_EQ(titles, QStringList({"Fotozam", "Bład"}));
}

} // namespace
} // namespace fotozam::ui
