#include "ui/DesktopOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace fotozam::ui {

// The desktop's opener (xdg-open, or the portal) is started detached: Qt does not wait for it.
void openDetached(const std::string& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

} // namespace fotozam::ui
