/*
 * Installs Qt's Polish translation of its own texts into the application.
 */
#include "ui/PolishQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace fotozam::ui {

bool installPolishQtTexts(QCoreApplication& application)
{
    // The application owns it. A failed load deletes it, since nothing else will.
    auto* translator = new QTranslator(&application);
    if (!translator->load("qtbase_pl", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace fotozam::ui
