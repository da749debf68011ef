#pragma once

// Every text the customer sees is Polish, Qt's own too (the file and folder dialogs, standard
// buttons, edit menus), whatever language the desktop speaks.

class QCoreApplication;

namespace fotozam::ui {

// Loads Qt's Polish translation (Debian's qt6-translations-l10n) into the application. False when
// it is not installed; Qt then speaks English.
bool installPolishQtTexts(QCoreApplication& application);

} // namespace fotozam::ui
