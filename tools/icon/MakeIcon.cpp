// Writes the program's icon in every size into an icon theme's folder, as SIZExSIZE/apps/fotozam.png.
//
// Usage: make-icon THEME_FOLDER

#include "ui/ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icon THEME_FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    for (const int size : fotozam::ui::kProgramIconSizes) {
        const QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !fotozam::ui::programIconImage(size).save(folder + "/fotozam.png"))
            return 1;
    }
    return 0;
}
