#pragma once

// The order form as the program opens it, with its files in a fresh folder, scripted dialogs, a
// fixed clock (9 December 2026, 10:00) and Polish regional settings unless a test changes them.

#include "ui/OrderForm.h"

#include "common/Cp1250.h"
#include "common/Files.h"
#include "common/Paths.h"
#include "support/FixedClock.h"
#include "support/Keyboard.h"
#include "support/QtPrinting.h"
#include "support/ScriptedDialogs.h"
#include "support/StandInPhoto.h"
#include "support/TempFolder.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fotozam::test {

class OrderFormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        writePriceList("[Data]\nrok=2027\nmc=1\ndn=31\n[Cena]\n8,9x12,7=0,35\n10,2x15,2=0,45\n30x45=12,99\n"
                       "[Odbior]\nOsobisty=0\nPoczta=5\n");
    }

    // The price list, from lines in UTF-8.
    void writePriceList(std::string lines)
    {
        for (auto at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 2))
            lines.replace(at, 1, "\r\n");
        writeFile(folder.file(".setcen.txt"), cp1250::fromUtf8(lines));
    }

    // Opens the form as the program does at start.
    void open()
    {
        form = std::make_unique<ui::OrderForm>(
            ui::OrderFormEnvironment{dialogs, clock, regional, folder.file("fotozam"), ownFolder, laboratoryFolder});
        form->show();
    }

    // Closes the form and starts the program again.
    void restart()
    {
        form->close();
        open();
    }

    template <typename Widget = QWidget>
    Widget* control(const char* name)
    {
        auto* widget = form->findChild<Widget*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }

    QString text(const char* name)
    {
        if (auto* memo = form->findChild<QPlainTextEdit*>(name))
            return memo->toPlainText();
        if (auto* label = form->findChild<QLabel*>(name))
            return label->text();
        return control<QLineEdit>(name)->text();
    }

    // A photo file in the test's folder, made on first use; its full path.
    std::string photo(const std::string& relativePath)
    {
        const std::string path = folder.file(relativePath);
        std::filesystem::create_directories(pathOf(path).parent_path());
        if (!std::filesystem::exists(pathOf(path)))
            writeFile(path, test::standInJpeg());
        return path;
    }

    void addFiles(std::vector<std::string> paths)
    {
        dialogs.filesToPick.push_back(std::move(paths));
        QTest::mouseClick(control("SpeedButton3"), Qt::LeftButton);
    }

    void addFolder(std::optional<std::string> path)
    {
        dialogs.foldersToPick.push_back(std::move(path));
        QTest::mouseClick(control("SpeedButton1"), Qt::LeftButton);
    }

    QTableView* grid() { return control<QTableView>("DBGrid1"); }

    // The cell editor the grid has open, if any.
    QLineEdit* quantityEditor()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return grid()->viewport()->findChild<QLineEdit*>();
    }

    // One column of the grid, top to bottom.
    QStringList column(int column)
    {
        QStringList texts;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            texts << grid()->model()->index(row, column).data().toString();
        return texts;
    }

    TempFolder folder;
    ScriptedDialogs dialogs;
    FixedClock clock{{2026, 12, 9, 10, 0, 0, 0}};
    Regional regional = Regional::polish();
    std::string ownFolder;         // as the launcher names it; empty: the test's folder
    std::string laboratoryFolder;  // likewise
    std::unique_ptr<ui::OrderForm> form;
};

} // namespace fotozam::test
