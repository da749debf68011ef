// Writes the program's icon in every size: into an icon theme's folder, as SIZExSIZE/apps/fotozam.png,
// or as one Windows icon file (each size a PNG inside it, as Windows reads them since Vista).
//
// Usage: make-icon THEME_FOLDER
//        make-icon --ico FILE.ico

#include "ui/ProgramIcon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

void appendLittleEndian(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool writeIco(const QString& file)
{
    QList<QByteArray> pictures;
    for (const int size : fotozam::ui::kProgramIconSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!fotozam::ui::programIconImage(size).save(&buffer, "png"))
            return false;
        pictures.push_back(png);
    }
    // ICONDIR, then an ICONDIRENTRY for each picture, then the pictures.
    QByteArray ico;
    appendLittleEndian(ico, 0, 2);
    appendLittleEndian(ico, 1, 2);
    appendLittleEndian(ico, static_cast<quint32>(pictures.size()), 2);
    quint32 offset = 6 + 16 * static_cast<quint32>(pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const int size = fotozam::ui::kProgramIconSizes[i];
        appendLittleEndian(ico, size == 256 ? 0 : size, 1);  // 0 stands for 256
        appendLittleEndian(ico, size == 256 ? 0 : size, 1);
        appendLittleEndian(ico, 0, 2);   // no palette, reserved
        appendLittleEndian(ico, 1, 2);   // colour planes
        appendLittleEndian(ico, 32, 2);  // bits per pixel
        appendLittleEndian(ico, static_cast<quint32>(pictures[i].size()), 4);
        appendLittleEndian(ico, offset, 4);
        offset += static_cast<quint32>(pictures[i].size());
    }
    for (const QByteArray& png : pictures)
        ico += png;
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(ico) == ico.size();
}

} // namespace

int main(int argc, char* argv[])
{
    const bool ico = argc == 3 && std::strcmp(argv[1], "--ico") == 0;
    if (argc != 2 && !ico) {
        std::fprintf(stderr, "usage: make-icon THEME_FOLDER\n       make-icon --ico FILE.ico\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (ico)
        return writeIco(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    for (const int size : fotozam::ui::kProgramIconSizes) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !fotozam::ui::programIconImage(size).save(folder + "/fotozam.png"))
            return 1;
    }
    return 0;
}
