// The least a Qt Widgets program does before it shows anything: one empty window, up to its first
// paint, where the process ends at once. The yardstick for the program's own start.

#include "FirstPaint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    return application.exec();
}
