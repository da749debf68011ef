// The least a Qt Widgets program does before it shows anything: one empty window, up to its first
// paint, where the process ends at once. The yardstick for the program's own start.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <unistd.h>

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ::_exit(0);
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    return application.exec();
}
