/*
 * Measures how much larger the desktop's font is than its default, and enlarges a window's
 * designed widget geometry and its own fonts by that factor.
 */
#include "ui/DesktopFont.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace fotozam::ui {

double desktopFontScale()
{
    constexpr double kDefaultDesktopPoints = 9;
    // The scale never goes below 1: 10.8 pt gives 1.2, while 7 pt still gives 1.
    return std::max(1.0, QApplication::font().pointSizeF() / kDefaultDesktopPoints);
}

void scaleWidgetTree(QWidget* top, double scale)
{
    if (scale == 1.0)
        return;
    // Rounds half up: 75 px at 1.2 gives 90, and 10 px at 1.25 gives 12.5 + 0.5 = 13.
    const auto scaled = [scale](int length) { return static_cast<int>(length * scale + 0.5); };
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        const QRect designed = widget->geometry();
        widget->setGeometry(scaled(designed.x()), scaled(designed.y()), scaled(designed.width()), scaled(designed.height()));
        // A font set here is a designed size too; an inherited one follows its window's.
        if (widget->testAttribute(Qt::WA_SetFont)) {
            QFont font = widget->font();
            font.setPointSizeF(font.pointSizeF() * scale);
            widget->setFont(font);
        }
    }
}

} // namespace fotozam::ui
