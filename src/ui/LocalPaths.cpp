/*
 * Gives the core a Qt path in UTF-8, with the system's separators.
 */
#include "ui/LocalPaths.h"

#include <QDir>

namespace fotozam::ui {

std::string corePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

} // namespace fotozam::ui
