// A minimal Qt form that, like the order form, draws text: one window with a label and a line
// edit, up to its first paint, where the process ends at once. It pays the font set-up the order
// form pays, which an empty window does not.

#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Imię"));
    layout->addWidget(new QLineEdit("Ola"));
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    return application.exec();
}
