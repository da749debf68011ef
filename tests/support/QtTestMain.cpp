// The tests of the windows (tests/ui and tests/e2e) drive real widgets on Qt's offscreen platform,
// no display needed, with Qt's own texts in Polish as the program has them, and a desktop cache
// (thumbnails) of their own.

#include "ui/PolishQtTexts.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    QApplication application(argc, argv);
    fotozam::ui::installPolishQtTexts(application);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
