// Draws the program's icon for the desktop menu: a red camera with a white lens ring.
//
// Usage: make-icon OUTPUT.png

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon OUTPUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(0xD0, 0x20, 0x20);
    QPainterPath body;
    body.addRoundedRect(QRectF(4, 16, 56, 40), 8, 8);
    body.addRoundedRect(QRectF(20, 8, 24, 12), 3, 3);
    painter.setPen(QPen(red.darker(150), 2));
    painter.setBrush(red);
    painter.drawPath(body.simplified());
    painter.setPen(QPen(Qt::white, 4));
    painter.setBrush(red.darker(140));
    painter.drawEllipse(QPointF(32, 36), 13, 13);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(50, 24), 3, 3);
    painter.end();
    return icon.save(argv[1]) ? 0 : 1;
}
