/*
 * Checks pathElidedToWidth against a table of paths and column widths, each width measured with
 * the default font's metrics so the cases hold for whatever font the machine supplies. Every
 * result must fit its width and keep the expected start and end. A path that fits stays whole, a
 * long folder path loses its middle before the file name, and a name that overflows on its own is
 * cut from the front, keeping its last characters.
 */
#include "ui/PathDelegate.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace fotozam::ui {
namespace {

// A path too long for its column keeps its beginning and its file name whole.
TEST(PathElision, KeepsTheBeginningAndTheFileName)
{
    const QFontMetrics metrics{QFont()};
    const QString ellipsis(QChar(0x2026));
    const QString name = "IMG_20260704_181512.jpg";
    // Each narrow width is the advance of a shorter sample string, so the expected start and end
    // hold at any font size.
    const struct {
        const char* what;
        QString path;
        int width;
        QString starts;
        QString ends;
    } cases[] = {
        {"fits", "Z:\\a\\" + name, 10000, "Z:\\a\\" + name, name},
        {"Windows folders", "Z:\\Users\\Jan\\Pictures\\Wakacje nad morzem 2026\\Dzień pierwszy\\" + name,
         metrics.horizontalAdvance("Z:\\Users\\J\\" + name), "Z:", ellipsis + "\\" + name},
        {"Linux folders", "/home/jan/Obrazy/Wakacje nad morzem 2026/Dzień pierwszy/" + name,
         metrics.horizontalAdvance("/home/ja/" + name), "/h", ellipsis + "/" + name},
        {"a name wider than the column", "/home/jan/" + name, metrics.horizontalAdvance(name.left(8)), ellipsis,
         name.right(2)},
        {"a name without folders", name, metrics.horizontalAdvance(name.left(8)), ellipsis, name.right(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = pathElidedToWidth(c.path, metrics, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(c.starts)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.ends)) << shown.toStdString();
    }
}

} // namespace
} // namespace fotozam::ui
