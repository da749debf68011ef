/*
 * Draws the order form's small pictures at run time with QPainter on transparent square pixmaps.
 * Each public function starts from transparentPixmap, turns on antialiasing and builds its picture
 * from shared helpers: drawFolder for a folder with a tab, drawPlus for a white cross, and
 * exclamationSign for a filled outline carrying a mark. The colours are shared constants.
 * Coordinates are in pixels, and the 0.5 offsets put one-pixel edges on pixel centres.
 */
#include "ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace fotozam::ui {
namespace {

const QColor kRed(0xD0, 0x20, 0x20);
const QColor kDarkRed(0x90, 0x10, 0x10);
const QColor kFolderYellow(0xF0, 0xC8, 0x50);
const QColor kFolderEdge(0xA0, 0x78, 0x20);
const QColor kGreen(0x20, 0xA0, 0x30);
const QColor kAmber(0xF5, 0xB0, 0x20);
const QColor kDarkAmber(0xA0, 0x68, 0x00);

// A QPixmap's pixels are undefined until filled, so the transparent fill lets each picture sit on
// any background.
QPixmap transparentPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Traces the outline clockwise. A flat tab runs over the first 40% of the top, then slopes 2
// pixels down by 50% and runs on to the right edge. For body width 17 at left 0.5, the tab ends at
// x 7.3 and the slope at x 9.0. The pen and brush stay set on the painter afterwards.
void drawFolder(QPainter& painter, const QRectF& body, const QColor& fill, const QColor& edge)
{
    QPainterPath path;
    path.moveTo(body.left(), body.top());
    path.lineTo(body.left() + body.width() * 0.4, body.top());
    path.lineTo(body.left() + body.width() * 0.5, body.top() + 2);
    path.lineTo(body.right(), body.top() + 2);
    path.lineTo(body.right(), body.bottom());
    path.lineTo(body.left(), body.bottom());
    path.closeSubpath();
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawPath(path);
}

void drawPlus(QPainter& painter, const QPointF& centre, double arm)
{
    // A flat cap ends each arm exactly arm from the centre. Qt's default square cap would stretch
    // both ends by half the pen width.
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(centre.x() - arm, centre.y()), QPointF(centre.x() + arm, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - arm), QPointF(centre.x(), centre.y() + arm));
}

// 12 x 12: outline filled with fill and edged with edge, and an exclamation mark in mark whose bar
// runs from barTop to a pixel above its dot at dotTop.
QPixmap exclamationSign(const QPolygonF& outline, const QColor& fill, const QColor& edge, const QColor& mark, double barTop,
                        double dotTop)
{
    QPixmap pixmap = transparentPixmap(12);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawPolygon(outline);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    // The bar is 1.5 wide, centred on x 6. Its height leaves a one-pixel gap above the dot: for
    // barTop 2.5 and dotTop 8 it runs from 2.5 to 7.
    painter.drawRect(QRectF(5.25, barTop, 1.5, dotTop - 1 - barTop));
    painter.drawRect(QRectF(5.25, dotTop, 1.5, 1.5));
    return pixmap;
}

} // namespace

QPixmap requiredFieldMarker()
{
    // A diamond whose corners touch the square's sides half a pixel in. Its mark runs from 2.5 to
    // 9.5.
    return exclamationSign({{6, 0.5}, {11.5, 6}, {6, 11.5}, {0.5, 6}}, kRed, kDarkRed, Qt::white, 2.5, 8);
}

QPixmap poorQualityMarker()
{
    // A triangle is narrow at its apex, so its bar starts lower, at 4, with the dot at 9.
    return exclamationSign({{6, 0.5}, {11.5, 11.5}, {0.5, 11.5}}, kAmber, kDarkAmber, Qt::black, 4, 9);
}

QPixmap addFilesPicture()
{
    QPixmap pixmap = transparentPixmap(16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kDarkRed, 1));
    painter.setBrush(kRed);
    // The disc's centre is (8, 8), the same as the plus, whose arms reach from 4 to 12.
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    drawPlus(painter, {8, 8}, 4);
    return pixmap;
}

QPixmap addFolderPicture()
{
    QPixmap pixmap = transparentPixmap(18);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFolder(painter, QRectF(0.5, 3.5, 17, 12), kRed, kDarkRed);
    drawPlus(painter, {9, 10}, 3.5);
    return pixmap;
}

QPixmap removeFilePicture()
{
    QPixmap pixmap = transparentPixmap(16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A narrow folder at the left leaves the right side free for the arrow's head. The arrow's
    // shaft starts inside the folder at x 6, and its tip is at 15.5.
    drawFolder(painter, QRectF(0.5, 4.5, 12, 10), kFolderYellow, kFolderEdge);
    QPainterPath arrow;
    arrow.moveTo(6, 10);
    arrow.lineTo(11, 10);
    arrow.lineTo(11, 7.5);
    arrow.lineTo(15.5, 11);
    arrow.lineTo(11, 14.5);
    arrow.lineTo(11, 12);
    arrow.lineTo(6, 12);
    arrow.closeSubpath();
    painter.setPen(QPen(kGreen.darker(140), 0.75));
    painter.setBrush(kGreen);
    painter.drawPath(arrow);
    return pixmap;
}

QPixmap cropPicture()
{
    QPixmap pixmap = transparentPixmap(16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kFolderEdge, 0.75));
    painter.setBrush(QColor(120, 170, 220));
    painter.drawRect(QRectF(0.5, 2.5, 15, 11));
    painter.setBrush(kGreen);
    painter.drawRect(QRectF(3.5, 4.5, 9, 7));
    // A white frame drawn over the green rectangle, with no brush, is the crop frame.
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(3.5, 4.5, 9, 7));
    return pixmap;
}

} // namespace fotozam::ui
