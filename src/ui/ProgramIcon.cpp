/*
 * Paints the program's camera icon at any pixel size and gathers the listed sizes into one QIcon.
 */
#include "ui/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace fotozam::ui {

QImage programIconImage(int size)
{
    // ARGB with a transparent fill keeps everything outside the rounded body see-through.
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-unit square; packaging/fotozam.svg is the same picture.
    painter.scale(size / 64.0, size / 64.0);
    const QColor red(0xD0, 0x20, 0x20);
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 16, 56, 40), 8, 8);
    body.addRoundedRect(QRectF(20, 8, 24, 12), 3, 3);
    painter.setPen(QPen(red.darker(150), 2));
    painter.setBrush(red);
    // simplified() merges the body and its top hump into one outline, so no seam is drawn where
    // they overlap between y 16 and 20.
    painter.drawPath(body.simplified());
    painter.setPen(QPen(Qt::white, 4));
    painter.setBrush(red.darker(140));
    // The lens sits at the body's centre: x 4 + 56/2 = 32, y 16 + 40/2 = 36.
    painter.drawEllipse(QPointF(32, 36), 13, 13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(50, 24), 3, 3);
    return icon;
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : kProgramIconSizes)
        icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

} // namespace fotozam::ui
