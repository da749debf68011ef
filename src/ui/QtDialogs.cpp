/*
 * Implements the order's dialog interface with Qt: every box or picker is shown modally with
 * exec() and read only after it returns. Boxes without a title fall back to the program title.
 * confirm and question add their own Yes/No or Tak/Nie buttons and compare the clicked one. The
 * file pickers hand their paths back through corePath, and the filter string is turned into Qt's
 * name filters by qtFilters.
 */
#include "ui/QtDialogs.h"

#include "ui/DesktopOpen.h"
#include "ui/LocalPaths.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace fotozam::ui {
namespace {

QMessageBox::Icon qtIcon(order::MessageIcon icon)
{
    // Every kind other than Error is shown with the Information icon.
    return icon == order::MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information;
}

} // namespace

void QtDialogs::messageBox(const std::string& title, const std::string& text, order::MessageIcon icon,
                           const std::string& detail)
{
    // An empty title takes programTitle_, and the detail becomes the box's expandable detailed
    // text.
    QMessageBox box(qtIcon(icon), QString::fromStdString(title.empty() ? programTitle_ : title),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setDetailedText(QString::fromStdString(detail));
    box.exec();
}

void QtDialogs::messageDialog(order::MessageIcon kind, const std::string& text, const std::string& detail)
{
    // The title is never empty here, so programTitle_ is not used on this path.
    messageBox(kind == order::MessageIcon::Error ? "Error" : "Information", text, kind, detail);
}

bool QtDialogs::confirm(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, "Confirm", QString::fromStdString(text));
    QPushButton* yes = box.addButton("&Yes", QMessageBox::YesRole);
    box.addButton("&No", QMessageBox::NoRole);
    box.exec();
    // Any way of closing the box other than clicking Yes, including Escape or the title bar,
    // yields false.
    return box.clickedButton() == yes;
}

bool QtDialogs::question(const std::string& text)
{
    QMessageBox box(QMessageBox::Question, "Pytanie", QString::fromStdString(text));
    QPushButton* yes = box.addButton("&Tak", QMessageBox::YesRole);
    // Tak is the default, so Enter answers yes; confirm sets no default button.
    box.setDefaultButton(yes);
    box.addButton("&Nie", QMessageBox::NoRole);
    box.exec();
    return box.clickedButton() == yes;
}

std::vector<std::string> QtDialogs::pickFiles(const order::FilePickRequest& request)
{
    QFileDialog dialog(nullptr, QString::fromStdString(request.title), QString::fromStdString(request.initialFolder));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(qtFilters(request.filter));
    std::vector<std::string> files;
    // A cancelled dialog returns an empty vector.
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles())
            files.push_back(corePath(file));
    return files;
}

std::optional<std::string> QtDialogs::pickFolder(const std::string& title, const std::string& initialFolder)
{
    const QString folder =
        QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title), QString::fromStdString(initialFolder));
    // getExistingDirectory returns an empty string on cancel, which becomes nullopt.
    if (folder.isEmpty())
        return std::nullopt;
    return corePath(folder);
}

void QtDialogs::openWithDesktop(const std::string& path)
{
    openDetached(path);
}

QStringList QtDialogs::qtFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Parts are read in pairs, and an odd last part is dropped. For example,
    // "Zdjęcia|*.jpg;*.jpeg|Wszystkie|*.*" gives "Zdjęcia (*.jpg *.jpeg)" and "Wszystkie (*.*)".
    // An empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ') + ")";
    return filters;
}

} // namespace fotozam::ui
