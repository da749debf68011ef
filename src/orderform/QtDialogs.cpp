/*
 * Shows the Dialogs message box as a modal QMessageBox: Error gets the critical icon, the other
 * kind the information icon, with one OK button.
 */
#include "orderform/QtDialogs.h"

#include <QMessageBox>

namespace fotozam::orderform {

void QtDialogs::messageBox(const std::string& title, const std::string& text, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok);
    box.exec();
}

} // namespace fotozam::orderform
