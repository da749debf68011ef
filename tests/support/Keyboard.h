#pragma once

// Typing as a person does, Polish letters included (QTest::keyClicks knows only ASCII).

#include <QTest>
#include <QWidget>

namespace fotozam::test {

inline void type(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        if (character == '\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
}

} // namespace fotozam::test
