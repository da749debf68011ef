// Draws the sample photos the demo order sends (samples/photos/): small landscapes in JPEG, made
// by the project itself so that they carry no one else's rights.
//
// Usage: make-sample-photos FOLDER

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

// Paints three 320 by 240 landscapes with QPainter, each with a sky gradient, a round sun, flat
// land and a darker hill. Each is saved as a JPEG of quality 85 in the given folder. Exits 1 if
// any save fails and 2 on wrong usage.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-photos FOLDER\n");
        return 2;
    }
    // Set before QGuiApplication is built, so the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    struct Sample {
        const char* name;
        QColor sky, land, sun;
    };
    const Sample samples[] = {
        {"plaza.jpg", QColor(90, 160, 230), QColor(230, 200, 120), QColor(255, 220, 60)},
        {"las.jpg", QColor(150, 200, 240), QColor(40, 120, 60), QColor(255, 240, 150)},
        {"zachod_slonca.jpg", QColor(250, 130, 60), QColor(60, 40, 70), QColor(255, 90, 40)},
    };
    int failures = 0;
    for (const Sample& sample : samples) {
        QImage image(320, 240, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The sky fades from 30% lighter at the top to its own colour at the horizon, at y 150.
        QLinearGradient sky(0, 0, 0, 150);
        sky.setColorAt(0, sample.sky.lighter(130));
        sky.setColorAt(1, sample.sky);
        painter.fillRect(0, 0, 320, 150, sky);
        painter.setBrush(sample.sun);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(240, 70), 28, 28);
        painter.setBrush(sample.land);
        painter.drawRect(0, 150, 320, 90);
        painter.setBrush(sample.land.darker(130));
        // The hill spans x from -60 to 220 and y from 130 to 210, so it rises 20 pixels above the
        // horizon into the sky.
        painter.drawEllipse(QPointF(80, 170), 140, 40);
        painter.end();
        // A failed save is counted, and the remaining samples are still drawn.
        if (!image.save(QString(argv[1]) + "/" + sample.name, "JPG", 85))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
